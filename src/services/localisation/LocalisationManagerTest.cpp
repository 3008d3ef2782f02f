/*
 * Checks LocalisationManager against real files in a temporary directory. Languages writes the
 * files, a manager built on its Files() reads them, and the tests compare ids, texts, arrays,
 * versions and log messages. Together they cover language fallback, refused ids and files, dotted
 * keys, seeded draws, replacement by version and saving. Most tests skip Initialize, since
 * SetLanguage alone loads what the lookups need.
 */
#include "services/localisation/LocalisationManager.h"

#include "platform/log/Log.h"
#include "platform/storage/Files.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace QNLocalisation {
namespace {

constexpr const char* MISSING = LocalisationManager::KEY_NOT_FOUND;

// An assets directory of language files written by the test.
class Languages {
public:
    // The folder has to be made here because std::ofstream creates files but no directories.
    Languages() : m_files(m_dir.Path() / "assets", m_dir.Path() / "data") {
        std::filesystem::create_directories(m_dir.Path() / "assets" / "localisation");
    }
    // The stream is a temporary, so the file is closed when the statement ends and a manager can
    // read it at once. Writing the same id again replaces the file. The content is not checked
    // against the id, which the tests of refused files depend on.
    void Write(const std::string& id, const std::string& content) const {
        std::ofstream(m_dir.Path() / "assets" / "localisation" / ("Localisation_" + id + ".json")) << content;
    }
    // A file that says hello in its own name.
    void WriteHello(const std::string& id, int version = 1) const {
        // For "pt" and version 1 this writes {"locale": "pt", "version": 1, "text": {"Hello":
        // "hello from pt v1"}}, so the text alone tells which file and version answered.
        Write(id, R"({"locale": ")" + id + R"(", "version": )" + std::to_string(version) +
                      R"(, "text": {"Hello": "hello from )" + id + " v" + std::to_string(version) + R"("}})");
    }
    const skid::Files& Files() const { return m_files; }
    std::filesystem::path Folder() const { return m_dir.Path() / "assets" / "localisation"; }

private:
    // Must stay above m_files, whose constructor arguments use the path of m_dir.
    skid::testing::TempDir m_dir;
    skid::Files m_files;
};

TEST(Localisation, TheDeviceLanguageFallsBackToItsBaseThenToEnglish) {
    // Each row gives the files present, the device's code and the id expected. "zh_Hant" has its
    // own file and is used as it is, while "zh_Hans" has none and falls back to "zh".
    const struct {
        std::vector<std::string> files;
        const char* device;
        const char* want;
    } cases[] = {
        {{"en", "pt"}, "pt_BR", "pt"},
        {{"en"}, "pt_BR", "en"},
        {{"en", "pt", "pt_BR"}, "pt_BR", "pt_BR"},
        {{"en", "zh_Hant"}, "zh_Hant", "zh_Hant"},
        {{"en", "zh"}, "zh_Hans", "zh"},
        {{"en", "de"}, "de", "de"},
    };
    for (const auto& c : cases) {
        Languages languages;
        for (const std::string& id : c.files) languages.WriteHello(id);
        LocalisationManager manager(languages.Files());
        manager.Initialize();
        manager.SetLanguage(c.device);
        // The id and the texts are set in separate steps of SetLanguage, so both are checked.
        EXPECT_EQ(manager.GetCurrentLanguageID(), c.want) << c.device;
        EXPECT_EQ(manager.GetString("Hello"), std::string("hello from ") + c.want + " v1") << c.device;
    }
}

TEST(Localisation, ALanguageCodeThatIsNotLettersAndUnderscoresNamesNoFile) {
    Languages languages;
    languages.WriteHello("en");
    // "pt" exists so that a code wrongly trimmed or partly accepted would show Portuguese instead
    // of English.
    languages.WriteHello("pt");
    // The codes fail on a dot or slash, a hyphen, having no characters, the two bytes of an
    // accented letter, a line break, and a length of 33 where 32 is the limit.
    const std::vector<std::string> codes = {
        "../pt",     "pt-BR", "",        "pt/../en",
        "p\xC3\xA9", "pt\n",  "pt.json", std::string(LocalisationManager::MAX_LANGUAGE_ID_LENGTH + 1, 'p')};
    for (const std::string& code : codes) {
        LocalisationManager manager(languages.Files());
        skid::LogCapture log;
        manager.SetLanguage(code);
        EXPECT_EQ(manager.GetCurrentLanguageID(), "en") << code;
        EXPECT_EQ(manager.GetString("Hello"), "hello from en v1") << code;
        EXPECT_TRUE(log.Contains("is not letters and '_'")) << code;
        // ReadLanguageFile can be called directly, so it has to refuse a bad id without the help
        // of SetLanguage.
        EXPECT_FALSE(manager.ReadLanguageFile(code)) << code;
    }
}

TEST(Localisation, DottedKeysWalkGroupsAndEndOnAText) {
    Languages languages;
    languages.Write("en", R"({"locale": "en", "version": 1, "text": {
        "Top": "top",
        "RatingWidget": {"Title": "Rate us"},
        "Feedback": {"Email": {"Body": "body"}},
        "Deep": {"Er": {"Still": {"Key": "deep"}}}}})");
    LocalisationManager manager(languages.Files());
    manager.SetLanguage("en");
    // The last three keys have empty parts: "RatingWidget." ends on a text with no name, ".Top"
    // starts with a group with no name, and "" asks for a text with no name. None of these exists
    // in the file.
    const struct {
        const char* key;
        const char* want;  // null: no text
    } cases[] = {
        {"Top", "top"},
        {"RatingWidget.Title", "Rate us"},
        {"Feedback.Email.Body", "body"},
        {"Deep.Er.Still.Key", "deep"},
        {"Feedback.Email", nullptr},  // a group, not a text
        {"Feedback", nullptr},
        {"Feedback.Missing", nullptr},
        {"Missing.Title", nullptr},
        {"Top.Sub", nullptr},  // a text where a group should be
        {"RatingWidget.", nullptr},
        {".Top", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        // A null want is replaced by MISSING, as a null pointer cannot be compared as a string.
        EXPECT_EQ(manager.GetString(c.key), c.want ? c.want : MISSING) << c.key;
        EXPECT_EQ(manager.ContainsKey(c.key), c.want != nullptr) << c.key;
    }
}

TEST(Localisation, ArraysAreFoundUnderTheirFullDottedKey) {
    Languages languages;
    languages.Write("en", R"({"locale": "en", "version": 1, "text": {
        "Tips": ["a", "b", "c"],
        "Results": {"Cheers": ["x", "y"], "Empty": []}}})");
    LocalisationManager manager(languages.Files(), 7);
    manager.SetLanguage("en");

    EXPECT_EQ(manager.GetArray("Tips"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(manager.GetArrayCount("Results.Cheers"), 2);
    EXPECT_EQ(manager.GetArrayCount("Cheers"), 0) << "a nested array is not at the top";
    EXPECT_TRUE(manager.GetArray("Missing").empty());
    // For the three tips, 2 is the last valid index, and 3 and -1 lie just outside. An empty array
    // has no entry 0.
    const struct {
        const char* key;
        int index;
        const char* want;
    } entries[] = {
        {"Tips", 0, "a"},        {"Tips", 2, "c"},           {"Tips", 3, MISSING},
        {"Tips", -1, MISSING},   {"Results.Cheers", 1, "y"}, {"Results.Empty", 0, MISSING},
        {"Missing", 0, MISSING},
    };
    for (const auto& e : entries)
        EXPECT_EQ(manager.GetArrayEntry(e.key, e.index), e.want) << e.key << e.index;

    std::set<std::string> drawn;
    std::vector<std::string> sequence;
    // With three equally likely entries, the chance that 60 draws miss one is below one in a
    // billion, and the fixed seed makes the result the same on every run. The exact set also shows
    // that no draw fell outside the array.
    for (int i = 0; i < 60; ++i) sequence.push_back(manager.GetArrayRandomEntry("Tips"));
    drawn.insert(sequence.begin(), sequence.end());
    EXPECT_EQ(drawn, (std::set<std::string>{"a", "b", "c"}));
    EXPECT_EQ(manager.GetArrayRandomEntry("Results.Empty"), MISSING);
    // Each manager has its own generator, so a second one with seed 7 repeats the sequence from
    // its first draw.
    LocalisationManager sameSeed(languages.Files(), 7);
    sameSeed.SetLanguage("en");
    for (const std::string& entry : sequence) EXPECT_EQ(sameSeed.GetArrayRandomEntry("Tips"), entry);
}

TEST(Localisation, AFileReplacesALoadedLanguageOnlyWithAHigherVersion) {
    Languages languages;
    languages.WriteHello("en", 2);
    LocalisationManager manager(languages.Files());
    manager.SetLanguage("en");
    ASSERT_EQ(manager.GetCurrentVersion(), 2);

    // Version 1 is older and version 2 is equal to the loaded one. Both must be refused, leaving
    // the loaded texts as they are.
    for (int version : {1, 2}) {
        languages.WriteHello("en", version);
        EXPECT_FALSE(manager.ReadLanguageFile("en")) << version;
        EXPECT_EQ(manager.GetString("Hello"), "hello from en v2") << version;
    }
    languages.WriteHello("en", 3);
    // SetLanguage is not called again: the current language itself must show the new texts.
    EXPECT_TRUE(manager.ReadLanguageFile("en"));
    EXPECT_EQ(manager.GetString("Hello"), "hello from en v3");
    EXPECT_EQ(manager.GetCurrentVersion(), 3);
}

TEST(Localisation, AFileThatIsNotALanguageFileForItsIdIsRejected) {
    // The outer object is one level and the loop adds 32, which makes 33 against a limit of 32.
    // All 33 braces are closed, so only the depth is wrong with this file.
    std::string tooDeep = R"({"locale": "de", "version": 1, "text": )";
    for (size_t i = 0; i < LocalisationManager::MAX_FILE_DEPTH; ++i) tooDeep += R"({"g": )";
    tooDeep += R"("x")" + std::string(LocalisationManager::MAX_FILE_DEPTH + 1, '}');
    // The last column is a piece of the expected log message. A version of the wrong kind shares
    // its message with a missing one, and a bad value inside the texts is named by its full dotted
    // key.
    const struct {
        const char* label;
        std::string content;
        const char* logged;
    } cases[] = {
        {"not JSON", R"({"locale": "de", )", "The text file is not in JSON format, "},
        {"no version", R"({"locale": "de", "text": {}})", "\"version\" is missing"},
        {"version as text", R"({"locale": "de", "version": "1", "text": {}})", "\"version\" is missing"},
        {"fractional version", R"({"locale": "de", "version": 1.5, "text": {}})", "\"version\" is missing"},
        {"no locale", R"({"version": 1, "text": {}})", "\"locale\" is missing"},
        {"text not an object", R"({"locale": "de", "version": 1, "text": ["Hallo"]})", "\"text\" is missing"},
        {"a number among the texts", R"({"locale": "de", "version": 1, "text": {"A": {"B": 3}}})", "\"A.B\""},
        {"a number in an array", R"({"locale": "de", "version": 1, "text": {"L": ["a", 1]}})", "\"L\""},
        {"another language inside", R"({"locale": "en", "version": 9, "text": {"Hello": "x"}})",
         "says it is"},
        {"nested too deep", tooDeep, "The text file is not in JSON format, "},
    };
    for (const auto& c : cases) {
        Languages languages;
        languages.WriteHello("en");
        languages.Write("de", c.content);
        LocalisationManager manager(languages.Files());
        skid::LogCapture log;
        manager.SetLanguage("de");
        EXPECT_EQ(manager.GetCurrentLanguageID(), "en") << c.label;
        EXPECT_FALSE(manager.DoLanguageExist("de")) << c.label;
        // The file that calls itself "en" has version 9, so filing it under its inner name would
        // replace the English version 1.
        EXPECT_EQ(manager.GetString("Hello"), "hello from en v1") << c.label << ": English is untouched";
        EXPECT_TRUE(log.Contains(c.logged)) << c.label;
    }
}

TEST(Localisation, WithoutAnyLanguageFileEveryTextIsMissing) {
    // The language folder exists but is empty, so "pt_BR", "pt" and "en" are all tried without
    // success.
    Languages languages;
    LocalisationManager manager(languages.Files());
    manager.SetLanguage("pt_BR");
    EXPECT_EQ(manager.GetCurrentLanguageID(), "en");
    EXPECT_EQ(manager.GetString("Hello"), MISSING);
    EXPECT_EQ(manager.GetArrayRandomEntry("Tips"), MISSING);
    EXPECT_EQ(manager.GetCurrentVersion(), 0);
}

TEST(Localisation, ASavedLanguageReadsBackTheSame) {
    Languages source;
    // "Menu" is a text while "Menu.Tips" is a list whose own name holds a dot, and both stand at
    // the top level. "Shop.Cars" is a group with a dot in its name.
    source.Write("pt", R"({"locale": "pt", "version": 4, "text": {
        "Generic": {"Close": "Fechar", "Sub": {"Deep": "fundo"}},
        "Tips": ["um", "dois"],
        "Results": {"Cheers": ["boa"]},
        "Menu": "Menu", "Menu.Tips": ["dica"],
        "Shop.Cars": {"Names": ["azul"], "Title": "Carros"}}})");
    LocalisationManager manager(source.Files());
    manager.SetLanguage("pt");
    // An ASSERT ends the test here on null, before the pointer is dereferenced below.
    ASSERT_NE(manager.GetCurrentLanguage(), nullptr);

    // A second directory, so whatever reread finds can only come from the saved file.
    Languages copy;
    EXPECT_TRUE(manager.SaveLanguageToFile(*manager.GetCurrentLanguage(), "pt", copy.Folder()));
    EXPECT_FALSE(manager.SaveLanguageToFile(*manager.GetCurrentLanguage(), "../pt", copy.Folder()));
    LocalisationManager reread(copy.Files());
    reread.SetLanguage("pt");
    EXPECT_EQ(reread.GetCurrentVersion(), 4);
    for (const char* key : {"Generic.Close", "Generic.Sub.Deep", "Menu", "Shop.Cars.Title"})
        EXPECT_EQ(reread.GetString(key), manager.GetString(key)) << key;
    // Lists under a key with a dot in it stay where they were, even beside a text of the first part.
    for (const char* key : {"Tips", "Results.Cheers", "Menu.Tips", "Shop.Cars.Names"}) {
        // Without this, two missing lists would compare as equal.
        ASSERT_FALSE(manager.GetArray(key).empty()) << key;
        EXPECT_EQ(reread.GetArray(key), manager.GetArray(key)) << key;
    }
}

}  // namespace
}  // namespace QNLocalisation

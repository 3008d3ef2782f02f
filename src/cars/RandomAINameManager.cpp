/*
 * Hands out opponents' names from a fixed table, in list order. The table is copied into two
 * working lists, a full one and a restricted one, which live with the current index in a single
 * process-wide state. Shuffling reorders both lists in place, and a reset rebuilds them from the
 * table and takes the index back to 0.
 */
#include "cars/RandomAINameManager.h"

#include "platform/engine/Engine.h"
#include "platform/math/Random.h"

#include <algorithm>
#include <array>
#include <vector>

namespace QNGameplay {
namespace {

// In groups: given names (male), Chinese, Japanese and Korean names (male), nicknames, the same
// for female names, and a last group of nicknames ending in two given names.
constexpr std::array<const char*, RandomAINameManager::NAME_COUNT> NAMES = {
    // given names (male), 62
    "Aiden", "Alex", "Andrew", "Anthony", "Ben", "Blake", "Brandon", "Caleb", "Carter", "Chris", "Cole",
    "Connor", "Daniel", "David", "Dylan", "Eli", "Ethan", "Evan", "Finn", "Gabe", "Gavin", "Henry", "Hunter",
    "Ian", "Isaac", "Jack", "Jacob", "Jake", "James", "Jason", "Jay", "Jordan", "Josh", "Kevin", "Kyle",
    "Leo", "Liam", "Logan", "Lucas", "Luke", "Mason", "Matt", "Max", "Miles", "Nate", "Nick", "Noah",
    "Oliver", "Owen", "Parker", "Ryan", "Sam", "Sean", "Seth", "Theo", "Tom", "Tyler", "Victor", "Vince",
    "Wes", "Will", "Zach",
    // Chinese (male), 20
    "张伟", "王强", "李军", "刘洋", "陈磊", "杨勇", "赵鹏", "黄涛", "周斌", "吴超", "徐明", "孙浩", "马俊",
    "朱峰", "胡波", "郭辉", "何亮", "林刚", "高飞", "刘杰",
    // Japanese in hiragana (male), 11
    "はると", "そうた", "ゆうと", "れん", "こうき", "たくみ", "だいき", "りく", "しょう", "かいと", "いつき",
    // Korean (male), 10
    "민준", "서준", "도윤", "예준", "시우", "하준", "주원", "지호", "준서", "동현",
    // nicknames, 24
    "Baller", "Bird", "Blade", "Boomer", "Bolt", "Bullet", "Champ", "Chief", "Comet", "Cruiser", "Dash",
    "Diesel", "Drifter", "Flash", "Hawk", "Jet", "Maverick", "Nitro", "Racer", "Rocket", "Turbo", "Viper",
    "Wheels", "Wiz",
    // given names (female), 61
    "Abigail", "Alice", "Amelia", "Amy", "Anna", "Ava", "Bella", "Chloe", "Claire", "Daisy", "Ella", "Emily",
    "Emma", "Eva", "Faith", "Grace", "Hannah", "Holly", "Isla", "Ivy", "Jade", "Jasmine", "Jenny", "Julia",
    "Kate", "Katie", "Layla", "Leah", "Lily", "Lucy", "Luna", "Maya", "Megan", "Mia", "Molly", "Naomi",
    "Nora", "Olivia", "Paige", "Piper", "Quinn", "Rachel", "Rose", "Ruby", "Sadie", "Sarah", "Scarlett",
    "Sienna", "Sofia", "Sophie", "Stella", "Summer", "Tara", "Tess", "Una", "Vera", "Violet", "Willow",
    "Yasmin", "Zara", "Zoe",
    // Chinese (female), 20
    "王芳", "李娜", "张敏", "刘静", "陈丽", "杨艳", "赵娟", "黄霞", "周婷", "吴雪", "徐慧", "孙琳", "马兰",
    "朱红", "胡梅", "郭燕", "何玲", "林洁", "高玉", "王秀兰",
    // Japanese in hiragana (female), 11
    "はな", "ゆい", "あおい", "さくら", "ひまり", "めい", "りん", "ゆな", "みお", "ことは", "さな",
    // Korean (female), 10
    "서연", "지우", "하윤", "서윤", "민서", "지민", "수아", "하은", "채원", "윤서",
    // nicknames, then two given names, 26
    "Blaze", "Blueberry", "Breeze", "Cherry", "Cookie", "Crystal", "Dizzy", "Ember", "Fizz", "Foxy",
    "Glitter", "Honey", "Jinx", "Lightning", "Misty", "Nova", "Pepper", "Pixie", "Roxy", "Sparkle", "Storm",
    "Sunny", "Twister", "Venus", "Harper", "Kai"};

// Nicknames left out of the restricted list with the names in other scripts.
constexpr std::array<std::string_view, 3> RESTRICTED_OUT = {"Baller", "Bird", "Blade"};

// Tests for ASCII: in UTF-8 each byte of a character outside ASCII is 0x80 or above, so one such
// character rules the name out. An accented Latin letter would do so too.
bool IsLatin(std::string_view name) {
    return std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

struct Lists {
    std::vector<std::string> full;
    std::vector<std::string> restricted;
    size_t currentIndex = 0;

    Lists() { Restore(); }
    // Of the 255 names, 82 are in other scripts (20 + 11 + 10 in each half) and three more are
    // left out by name, which leaves the 170 the header promises. A change to the table has to
    // keep both header counts true.
    void Restore() {
        full.assign(NAMES.begin(), NAMES.end());
        restricted.clear();
        for (const std::string& name : full)
            if (IsLatin(name) &&
                std::find(RESTRICTED_OUT.begin(), RESTRICTED_OUT.end(), name) == RESTRICTED_OUT.end())
                restricted.push_back(name);
        currentIndex = 0;
    }
};

Lists& State() {
    // Built on first use, so a caller during static initialisation also finds filled lists.
    static Lists lists;
    return lists;
}

void Shuffle(std::vector<std::string>& list, skid::Random& random) {
    // Fisher-Yates from the end, drawing each swap partner from the places not yet fixed.
    for (size_t i = list.size(); i > 1; --i) {
        // The partner may be the place itself, and j has to stay below i: with i = 3 it is 0, 1 or
        // 2, and the swap then fixes place 2.
        const int j = random.Range(0, static_cast<int>(i));
        std::swap(list[i - 1], list[static_cast<size_t>(j)]);
    }
}

}  // namespace

// Nothing is drawn at random here; only an earlier ShuffleList changes the order. After the last
// name, index 254, the next is (254 + 1) % 255 = 0.
std::string RandomAINameManager::GetRandomName() {
    Lists& lists = State();
    if (lists.currentIndex >= lists.full.size()) lists.currentIndex = 0;
    std::string name = lists.full[lists.currentIndex];
    lists.currentIndex = (lists.currentIndex + 1) % lists.full.size();
    return name;
}

// Without a running engine a local generator stands in, seeded with 0 when `newSeed` is not
// positive. The current index stays where it is, so the next name comes from the same place in the
// new order.
void RandomAINameManager::ShuffleList(int32_t newSeed) {
    skid::Engine* engine = skid::Engine::Current();
    skid::Random fallback(static_cast<uint64_t>(newSeed > 0 ? newSeed : 0));
    skid::Random& random = engine != nullptr ? engine->GetRandom() : fallback;
    // `random` may be the engine's own generator, so a positive seed also restarts the sequence
    // for its other users.
    if (newSeed > 0) random.SetSeed(static_cast<uint64_t>(newSeed));
    // Both shuffles draw from one sequence and start from the lists' present order. Swapping these
    // two calls, or shuffling twice without a reset, gives other orders for the same seed.
    Shuffle(State().full, random);
    Shuffle(State().restricted, random);
}

// A view of the live list: a later shuffle or reset shows through it, so a caller who needs the
// present order must copy it.
std::span<const std::string> RandomAINameManager::NameList() {
    return State().full;
}
std::span<const std::string> RandomAINameManager::RestrictedNameList() {
    return State().restricted;
}
void RandomAINameManager::Reset() {
    State().Restore();
}

}  // namespace QNGameplay

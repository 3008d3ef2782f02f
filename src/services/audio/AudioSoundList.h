/*
 * Finds a clip reference by its field's name, searching an array of names and taking the member
 * pointer at the same index of a second array. A new sound needs its field, an entry at the same
 * position in both arrays, and both sizes raised.
 */
#pragma once

#include "services/audio/AudioClipReference.h"

#include <array>
#include <string_view>
#include <utility>

namespace QNAudio {

// The interface sounds, by field. Callers play them by the field's name.
struct AudioSoundList {
    AudioClipReference Example;
    AudioClipReference ButtonPositive;
    AudioClipReference ButtonNegative;
    AudioClipReference AutoButton;
    AudioClipReference UpgradeButton;
    AudioClipReference Talk;
    AudioClipReference NewRecord;
    AudioClipReference PrizeBoxCoins;
    AudioClipReference PrizeBoxTopReward;
    AudioClipReference PrizeBoxKeyUnlocked;
    AudioClipReference MusicMain;
    AudioClipReference MusicMenu;

    // A size raised without a new entry still compiles and leaves an empty name here, or a null
    // member pointer in the other array.
    static constexpr std::array<std::string_view, 12> FIELD_NAMES = {
        "Example",   "ButtonPositive", "ButtonNegative", "AutoButton",        "UpgradeButton",
        "Talk",      "NewRecord",      "PrizeBoxCoins",  "PrizeBoxTopReward", "PrizeBoxKeyUnlocked",
        "MusicMain", "MusicMenu"};

    // The field of that name; none for a name the list does not have.
    const AudioClipReference* Find(std::string_view name) const {
        // The match is exact, including case. The result points into this list and is valid only
        // as long as the list is.
        for (size_t i = 0; i < FIELD_NAMES.size(); ++i)
            if (FIELD_NAMES[i] == name) return &(this->*FIELDS[i]);
        return nullptr;
    }
    AudioClipReference* Find(std::string_view name) {
        // Casting const away is allowed because this overload is called only on a list that is not
        // const.
        return const_cast<AudioClipReference*>(std::as_const(*this).Find(name));
    }

private:
    static constexpr std::array<AudioClipReference AudioSoundList::*, 12> FIELDS = {
        &AudioSoundList::Example,           &AudioSoundList::ButtonPositive,
        &AudioSoundList::ButtonNegative,    &AudioSoundList::AutoButton,
        &AudioSoundList::UpgradeButton,     &AudioSoundList::Talk,
        &AudioSoundList::NewRecord,         &AudioSoundList::PrizeBoxCoins,
        &AudioSoundList::PrizeBoxTopReward, &AudioSoundList::PrizeBoxKeyUnlocked,
        &AudioSoundList::MusicMain,         &AudioSoundList::MusicMenu};
};

}  // namespace QNAudio

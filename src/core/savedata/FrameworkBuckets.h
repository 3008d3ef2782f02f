#pragma once

#include "core/savedata/BucketBase.h"

namespace QNCore::SaveData {

// The framework's own buckets, created by the store in this order. Their entry names and keys must
// stay as they are so stored data keeps loading.
struct BucketDevice : KeyListBucket {
    BucketDevice() : KeyListBucket("BUCKET_DEVICE", {"vendor_id"}) {}
};

struct BucketUseStats : KeyListBucket {
    BucketUseStats()
        : KeyListBucket(
              "BUCKET_USE_STATS",
              {"stats_session_count", "stats_boot_count", "stats_install_time",
               "stats_session_count_this_version", "stats_boot_count_this_version",
               "stats_session_finished_time_stamp", "accumulative_session_time", "total_number_of_plays",
               "interstitials_watched", "current_install_version", "original_install_version"}) {}
};

struct BucketAds : KeyListBucket {
    BucketAds() : KeyListBucket("BUCKET_ADS", {"ads_watched"}) {}
};

// "agreed_" and "time_agreed_" are prefixes: always used with the consent version as sub-key.
struct BucketGDPR : KeyListBucket {
    BucketGDPR() : KeyListBucket("GDPR", {"agreed_", "time_agreed_"}) {}
};

struct BucketProducts : KeyListBucket {
    BucketProducts() : KeyListBucket("BUCKET_PRODUCTS", {"VIDEO_REWARD_KEY_"}) {}
};

struct BucketAudio : KeyListBucket {
    BucketAudio() : KeyListBucket("Audio", {"MUSIC_ENABLED", "SFX_ENABLED"}) {}
};

struct BucketRating : KeyListBucket {
    BucketRating() : KeyListBucket("BUCKET_RATING", {"RATING_SHOWN"}) {}
};

struct BucketHaptic : KeyListBucket {
    BucketHaptic() : KeyListBucket("BUCKET_HAPTIC_MANAGER", {"haptic_enabled"}) {}
};

// "AB_TEST_GROUP" is a prefix: the sub-key is the test's identifier.
struct BucketClientAB : KeyListBucket {
    BucketClientAB() : KeyListBucket("BUCKET_CLIENT_AB", {"AB_TEST_GROUP"}) {}
};

}  // namespace QNCore::SaveData

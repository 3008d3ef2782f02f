#pragma once

#include <memory>
#include <string>
#include <vector>

namespace skid {

// One sound: mono samples in [-1, 1] at the mixer's rate. Clips are shared, never changed once made.
struct AudioClip {
    static constexpr int SAMPLE_RATE = 48000;  // samples per second

    std::string name;
    std::vector<float> samples;

    // Seconds at pitch 1.
    double Length() const { return static_cast<double>(samples.size()) / SAMPLE_RATE; }
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

}  // namespace skid

#pragma once

#include <string>

namespace QNRating {

// What the scene gives the rating prompt: the star popup it asks with.
class RatingInterface {
public:
    virtual ~RatingInterface() = default;
    // The resource name of the star popup's template; empty: the player is not asked.
    virtual std::string GetRatingTemplateObject() const = 0;
};

}  // namespace QNRating

#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Resources.h"
#include "services/rating/RatingInterface.h"

namespace QNScenes {

// The star popup's template and the plain two-button rating popup's.
void RegisterRatingTemplates(skid::Resources& resources);

// The popup the rating prompt asks with, on the start-up object.
class RatingDesign final : public skid::Component, public QNRating::RatingInterface {
public:
    std::string GetRatingTemplateObject() const override;
};

}  // namespace QNScenes

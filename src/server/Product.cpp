/*
 * Ties the JSON keys of a product to the fields of `Product` and of its four nested record
 * classes. Each `AddMappings` adds pairs of key and member pointer to a table, and each
 * `GetMappings` returns the table that `ServerObjectMappings::For` holds for its own class. A
 * field added to the header also needs its line here, or no key leads to it.
 */
#include "server/Product.h"

#include "server/ServerObjectFields.h"

namespace QNServer {

// The strings are the names used in the JSON, so a member can be renamed freely but its key
// cannot.
void Product::Cost::AddMappings(ServerObjectMappings& mappings) {
    mappings.AddMapping("value", &Cost::value);
    mappings.AddMapping("related_object_type", &Cost::relatedObjectType);
    mappings.AddMapping("related_code", &Cost::relatedCode);
    mappings.AddMapping("id", &Cost::id);
}
// Virtual, so a caller that knows the record only as a `ServerObjectBase` still gets the keys of
// its real class.
const ServerObjectMappings& Product::Cost::GetMappings() const {
    return ServerObjectMappings::For<Cost>();
}

void Product::SideEffect::AddMappings(ServerObjectMappings& mappings) {
    mappings.AddMapping("quantity", &SideEffect::quantity);
    mappings.AddMapping("related_object_type", &SideEffect::relatedObjectType);
    mappings.AddMapping("related_code", &SideEffect::relatedCode);
    mappings.AddMapping("related_object_id", &SideEffect::relatedObjectID);
}
const ServerObjectMappings& Product::SideEffect::GetMappings() const {
    return ServerObjectMappings::For<SideEffect>();
}

void Product::ExtraData::AddMappings(ServerObjectMappings& mappings) {
    mappings.AddMapping("cost_url", &ExtraData::costUrl);
    mappings.AddMapping("cost_facebook_share", &ExtraData::costFacebookShare);
    mappings.AddMapping("cost_facebook_invite", &ExtraData::costFacebookInvite);
    mappings.AddMapping("cost_facebook_like", &ExtraData::costFacebookLike);
    mappings.AddMapping("cost_twitter_follow", &ExtraData::costTwitterFollow);
    mappings.AddMapping("cost_challenge_count", &ExtraData::costChallengeCount);
    mappings.AddMapping("cost_point_count", &ExtraData::costPointCount);
    mappings.AddMapping("cost_star_count", &ExtraData::costStarCount);
    // This key and the next are in camel case, unlike the eight above. Keep the spelling, since
    // changing it would break the match with the JSON.
    mappings.AddMapping("rewardVideoRequirement", &ExtraData::rewardVideoRequirement);
    mappings.AddMapping("levelUnlockRequirement", &ExtraData::levelUnlockRequirement);
}
const ServerObjectMappings& Product::ExtraData::GetMappings() const {
    return ServerObjectMappings::For<ExtraData>();
}

// These keys belong to the nested "descriptions" object, so "description_2" and "description_3"
// here do not clash with the product's own keys of the same names.
void Product::Descriptions::AddMappings(ServerObjectMappings& mappings) {
    mappings.AddMapping("description_1", &Descriptions::description1);
    mappings.AddMapping("description_2", &Descriptions::description2);
    mappings.AddMapping("description_3", &Descriptions::description3);
    mappings.AddMapping("description_4", &Descriptions::description4);
    mappings.AddMapping("banner_text_1", &Descriptions::bannerText1);
    mappings.AddMapping("banner_text_2", &Descriptions::bannerText2);
    mappings.AddMapping("rosette_text_1", &Descriptions::rosetteText1);
    mappings.AddMapping("rosette_text_2", &Descriptions::rosetteText2);
}
const ServerObjectMappings& Product::Descriptions::GetMappings() const {
    return ServerObjectMappings::For<Descriptions>();
}

void Product::AddMappings(ServerObjectMappings& mappings) {
    // `AddMappings` is static, so the base version runs only because it is called here. Without
    // this line the inherited document keys would be missing from the table.
    ServerObjectDocument::AddMappings(mappings);
    mappings.AddMapping("client_id", &Product::clientID);
    mappings.AddMapping("consumable", &Product::consumable);
    mappings.AddMapping("active", &Product::active);
    mappings.AddMapping("code", &Product::code);
    mappings.AddMapping("name", &Product::name);
    mappings.AddMapping("image_url", &Product::imageUrl);
    mappings.AddMapping("description", &Product::description);
    mappings.AddMapping("description_2", &Product::description2);
    mappings.AddMapping("description_3", &Product::description3);
    // Key and member differ in name: the "category_id" value lands in `category`.
    mappings.AddMapping("category_id", &Product::category);
    mappings.AddMapping("sub_category", &Product::subcategory);
    mappings.AddMapping("product_type", &Product::productType);
    mappings.AddMapping("order", &Product::order);
    // The lists and nested records from here to "descriptions" hold objects whose own keys come
    // from the classes above.
    mappings.AddMapping("costs", &Product::costs);
    mappings.AddMapping("side_effects", &Product::sideEffects);
    mappings.AddMapping("extra_data", &Product::extraData);
    mappings.AddMapping("descriptions", &Product::descriptions);
    mappings.AddMapping("show_in_shop", &Product::showInShop);
}

const ServerObjectMappings& Product::GetMappings() const {
    return ServerObjectMappings::For<Product>();
}

}  // namespace QNServer

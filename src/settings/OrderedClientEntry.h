#pragma once

#include "server/ServerObjectBase.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace QNSettings {

// One entry of an ordered list of the settings document (cosmetics, themes, cars, tracks): the
// client-side id of the thing and its place. Entries compare by `order` alone, as integers.
class OrderedClientEntry : public QNServer::ServerObjectBase {
public:
    std::string clientID;
    int32_t order = 0;

    static void AddMappings(QNServer::ServerObjectMappings& mappings);
    const QNServer::ServerObjectMappings& GetMappings() const override;

    // Negative, zero or positive as this entry's order is below, equal to or above the other's.
    int CompareTo(const OrderedClientEntry& other) const {
        return order < other.order ? -1 : order > other.order;
    }
    friend bool operator<(const OrderedClientEntry& a, const OrderedClientEntry& b) {
        return a.order < b.order;
    }

    // The entries by ascending order; entries of equal order keep their document order. The
    // document itself is shared by every reader, so it is never sorted in place. Empty when the
    // list is absent.
    template <typename T>
    static std::vector<std::shared_ptr<T>> SortedByOrder(const QNServer::RecordList<T>& entries) {
        std::vector<std::shared_ptr<T>> sorted;
        if (entries) {
            for (const auto& entry : *entries)
                if (entry) sorted.push_back(entry);
        }
        std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return *a < *b; });
        return sorted;
    }
};

}  // namespace QNSettings

// The children of a storage: a hash table for lookups that yields its
// entries sorted for walks. Checked against an ordered map doing the same
// inserts, erases and lookups, with names that differ only in case (ASCII
// and beyond) so that lookups must ignore it, and with walks in between
// that sort the table in place.
#include "cfb/compound_model.h"
#include "cfb/sibling_map.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using utilkit::cfb::EntryKey;
using utilkit::cfb::EntryKeyLess;
using utilkit::cfb::MakeEntryKey;
using utilkit::cfb::Node;
using utilkit::cfb::SiblingMap;

// Short names over an alphabet whose letters come in both cases, so the
// same key turns up under several spellings.
std::u16string RandomName(std::mt19937& random) {
    static const char16_t letters[] = u"aAbBzZ09_\u00e9\u00c9\u03c3\u03a3";
    const size_t length = 1 + random() % 4;
    std::u16string name;
    for (size_t i = 0; i < length; ++i)
        name.push_back(letters[random() % (std::size(letters) - 1)]);
    return name;
}

std::u16string LowerCase(std::u16string_view name) {
    std::u16string lower;
    for (char16_t unit : name)
        lower.push_back(unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit + 0x20)
                        : unit == u'\u00c9'          ? u'\u00e9'
                        : unit == u'\u03a3'          ? u'\u03c3'
                                                     : unit);
    return lower;
}

TEST(CompoundFileSiblings, MatchAnOrderedMapThroughInsertsErasesAndWalks) {
    // One node per spelling tried; a node is in the map at most once.
    std::mt19937 random(4242);
    std::vector<std::unique_ptr<Node>> nodes;
    SiblingMap siblings;
    std::map<EntryKey, Node*, EntryKeyLess> reference;
    for (int step = 0; step < 20000; ++step) {
        const EntryKey key = MakeEntryKey(RandomName(random));
        const unsigned action = random() % 10;
        if (action < 5) {
            nodes.push_back(std::make_unique<Node>());
            Node* node = nodes.back().get();
            node->key = key;
            const bool inserted = siblings.Insert(node);
            ASSERT_EQ(inserted, reference.emplace(key, node).second) << "step " << step;
        } else if (action < 8) {
            ASSERT_EQ(siblings.Erase(key), reference.erase(key) == 1) << "step " << step;
        } else {
            const auto it = reference.find(key);
            ASSERT_EQ(siblings.Find(key), it == reference.end() ? nullptr : it->second)
                << "step " << step;
        }
        ASSERT_EQ(siblings.size(), reference.size());
        if (step % 97 == 0) {
            std::vector<std::pair<EntryKey, Node*>> walked;
            for (const auto& [walkedKey, node] : siblings) {
                ASSERT_EQ(walkedKey, &node->key);
                walked.emplace_back(*walkedKey, node);
            }
            std::vector<std::pair<EntryKey, Node*>> expected(reference.begin(), reference.end());
            ASSERT_TRUE(walked == expected) << "step " << step;
        }
    }
    // Every key still present is found under its lower-case spelling too.
    for (const auto& [key, node] : reference)
        EXPECT_EQ(siblings.Find(MakeEntryKey(LowerCase(key.View()))), node);
}

} // namespace

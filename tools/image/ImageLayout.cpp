/*
 * Turns a disc's absolute sector addresses into one or two regions counted from its first track.
 * ForDisc builds the regions once; FormAt and ImageBlocks answer from them. A distance that would
 * be negative counts as 0, so it cannot wrap to a huge block count.
 */
#include "ImageLayout.h"

namespace rvk::image {

namespace {
uint32_t Distance(uint32_t from, uint32_t to) {
    return to > from ? to - from : 0;
}
} // namespace

bool ImageLayout::HasSecondRegion(uint8_t discKind) {
    return discKind == 8 || discKind == 16;
}

ImageLayout ImageLayout::ForDisc(const DiscFacts& facts) {
    ImageLayout layout;
    layout.m_dvd = facts.dvd;
    const bool two = HasSecondRegion(facts.discKind);
    ImageRegion first;
    first.count = Distance(facts.firstTrackStart, facts.firstLeadOut);
    // A DVD is read as data whatever its kind; on CD, kind 1 and the two-session kinds begin with
    // audio.
    if (facts.dvd)
        first.form = ReadForm::Data;
    else
        first.form = facts.discKind == 1 || two ? ReadForm::Cdda : ReadForm::Raw;
    layout.m_regions.push_back(first);
    if (two) {
        ImageRegion second;
        second.lba = Distance(facts.firstTrackStart, facts.secondStart);
        // The block before the lead-out is not part of the image.
        const uint32_t distance = Distance(facts.secondStart, facts.secondLeadOut);
        // A second session from 20000 to a lead-out at 30000 gives 9999 blocks; an empty one stays
        // at 0.
        second.count = distance > 0 ? distance - 1 : 0;
        second.imageBlock = first.count;
        second.form = facts.dvd ? ReadForm::Data : ReadForm::Raw;
        layout.m_regions.push_back(second);
    }
    return layout;
}

ReadForm ImageLayout::FormAt(uint32_t lba) const {
    if (m_regions.empty()) return m_dvd ? ReadForm::Data : ReadForm::Raw;
    if (m_regions.size() > 1 && lba >= m_regions[1].lba) return m_regions[1].form;
    return m_regions[0].form;
}

uint64_t ImageLayout::ImageBlocks() const {
    uint64_t blocks = 0;
    for (const ImageRegion& region : m_regions)
        blocks += region.count;
    return blocks;
}

} // namespace rvk::image

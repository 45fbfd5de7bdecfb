#include "fields/characterIndex.h"

#include <algorithm>
#include <bit>
#include <iterator>

namespace vantor::ui {
namespace {

constexpr std::size_t longestBlock = 2 * CharacterIndex::blockBytes;
constexpr std::size_t shortestBlock = CharacterIndex::blockBytes / 2;

std::size_t lowestBit(std::size_t i) {
    return i & (~i + 1);
}

// The first byte from `at` on that starts a character, or `to`: UTF-8 continuation bytes
// are 10xxxxxx.
std::size_t nextCharacterStart(std::string_view text, std::size_t at, std::size_t to) {
    while (at < to && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
        ++at;
    return at;
}

} // namespace

void CharacterIndex::forget() {
    counted_ = false;
    blocks_.clear();
    tree_.clear();
}

bool CharacterIndex::ready(std::string_view text, TextEncoding encoding) {
    if (encoding != TextEncoding::Utf8) {
        forget();
        return false;
    }
    if (!counted_) {
        blocks_ = cut(text, 0, text.size());
        sumBlocks();
        counted_ = true;
    }
    return true;
}

// Blocks of blockBytes, each cut moved on to the start of a character; the last one takes
// the rest, up to longestBlock.
std::vector<CharacterIndex::Counts> CharacterIndex::cut(std::string_view text, std::size_t from,
                                                        std::size_t to) const {
    std::vector<Counts> blocks;
    while (from < to) {
        const std::size_t end =
            to - from > longestBlock ? nextCharacterStart(text, from + blockBytes, to) : to;
        const auto characters = decodedLength(text.substr(from, end - from), TextEncoding::Utf8);
        blocks.push_back({end - from, static_cast<std::size_t>(characters)});
        from = end;
    }
    return blocks;
}

void CharacterIndex::sumBlocks() {
    tree_.assign(blocks_.size() + 1, {});
    for (std::size_t i = 1; i < tree_.size(); ++i) {
        tree_[i] += blocks_[i - 1];
        if (const std::size_t parent = i + lowestBit(i); parent < tree_.size())
            tree_[parent] += tree_[i];
    }
}

void CharacterIndex::changeBlock(std::size_t block, Counts counts) {
    const Counts change{counts.bytes - blocks_[block].bytes,
                        counts.characters - blocks_[block].characters};
    blocks_[block] = counts;
    for (std::size_t i = block + 1; i < tree_.size(); i += lowestBit(i))
        tree_[i] += change;
}

CharacterIndex::Counts CharacterIndex::before(std::size_t block) const {
    Counts sums;
    for (std::size_t i = block; i > 0; i -= lowestBit(i))
        sums += tree_[i];
    return sums;
}

// The most blocks from the start whose sums fit, and those sums; `fits` holds for the
// sums of the first blocks up to some count and for none after.
template <class Fits>
std::pair<std::size_t, CharacterIndex::Counts> CharacterIndex::mostBlocksWhere(Fits fits) const {
    std::size_t blocks = 0;
    Counts sums;
    for (std::size_t step = std::bit_floor(blocks_.size()); step > 0; step /= 2) {
        if (blocks + step >= tree_.size())
            continue;
        Counts longer = sums;
        longer += tree_[blocks + step];
        if (fits(longer)) {
            blocks += step;
            sums = longer;
        }
    }
    return {blocks, sums};
}

void CharacterIndex::replaced(std::string_view text, std::size_t from, std::size_t removed,
                              std::size_t inserted) {
    if (!counted_)
        return;
    if (blocks_.empty()) { // the text was empty: all of it is new
        forget();
        ready(text, TextEncoding::Utf8);
        return;
    }
    // The blocks the old bytes [from, from + removed] touch, the first of them starting
    // before `from` (unless it starts the text) so that it keeps its first byte.
    std::size_t first = mostBlocksWhere([&](Counts sums) { return sums.bytes < from; }).first;
    std::size_t last =
        mostBlocksWhere([&](Counts sums) { return sums.bytes < from + removed; }).first;
    std::size_t start = before(first).bytes;
    std::size_t end = before(last + 1).bytes + inserted - removed;
    // A block grown too short joins a neighbour.
    if (end - start < shortestBlock && last - first + 1 < blocks_.size()) {
        if (last + 1 < blocks_.size())
            end += blocks_[++last].bytes;
        else
            start -= blocks_[--first].bytes;
    }
    const std::vector<Counts> recounted = cut(text, start, end);
    if (recounted.size() == last - first + 1) {
        for (std::size_t i = 0; i < recounted.size(); ++i)
            changeBlock(first + i, recounted[i]);
        return;
    }
    const auto firstBlock = blocks_.begin() + static_cast<std::ptrdiff_t>(first);
    blocks_.insert(
        blocks_.erase(firstBlock, firstBlock + static_cast<std::ptrdiff_t>(last - first + 1)),
        recounted.begin(), recounted.end());
    sumBlocks();
}

qsizetype CharacterIndex::charactersBefore(std::string_view text, std::size_t byte,
                                           TextEncoding encoding) {
    byte = std::min(byte, text.size());
    if (!ready(text, encoding))
        return decodedLength(text.substr(0, byte), encoding);
    const Counts sums = mostBlocksWhere([&](Counts run) { return run.bytes <= byte; }).second;
    return static_cast<qsizetype>(sums.characters) +
           decodedLength(text.substr(sums.bytes, byte - sums.bytes), TextEncoding::Utf8);
}

std::size_t CharacterIndex::byteOfCharacter(std::string_view text, qsizetype position,
                                            TextEncoding encoding) {
    if (position <= 0 || text.empty() || !ready(text, encoding))
        return byteOfPosition(text, position, encoding);
    // The walk from the text's start takes its first byte for a character even where it
    // continues one, which decodedLength() counts as none.
    const bool firstContinues = decodedLength(text.substr(0, 1), encoding) == 0;
    const std::size_t wanted = static_cast<std::size_t>(position) - (firstContinues ? 1 : 0);
    const auto [block, sums] = mostBlocksWhere([&](Counts run) { return run.characters < wanted; });
    if (block == blocks_.size())
        return text.size();
    const std::string_view inBlock = text.substr(sums.bytes, blocks_[block].bytes);
    if (block == 0)
        return byteOfPosition(inBlock, position, encoding);
    return sums.bytes +
           byteOfPosition(inBlock, static_cast<qsizetype>(wanted - sums.characters), encoding);
}

qsizetype CharacterIndex::characterCount(std::string_view text, TextEncoding encoding) {
    if (!ready(text, encoding))
        return decodedLength(text, encoding);
    return static_cast<qsizetype>(before(blocks_.size()).characters);
}

} // namespace vantor::ui

#pragma once
// Where characters fall in a long text, found without counting the text from its start
// each time. The bytes are cut into blocks of a few KiB, and the index keeps how many
// bytes and how many characters (QString positions, as textEncoding.h counts them) each
// block holds, with running sums over the blocks in a Fenwick tree. A question then costs
// a walk down the tree and through one block; an edit, a recount of the blocks it touches.
//
// The index holds none of the text: every call is given the text as it is now, and every
// change of it since the previous call must have been reported, through replaced() or
// forget(). The blocks are counted at the first question after forget(), so a text nobody
// asks about, and its edits, cost nothing. Its answers are those of decodedLength() and
// byteOfPosition() over the whole text, for any bytes. A Windows-1252 text has a character
// a byte and needs no blocks.

#include "fields/textEncoding.h"

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

namespace vantor::ui {

class CharacterIndex {
public:
    // Bytes of a block as the text is first cut; edits let a block grow to twice that
    // before it is cut again, or shrink to half before it joins a neighbour.
    static constexpr std::size_t blockBytes = 4096;

    // The text was replaced as a whole, or its encoding changed.
    void forget();
    // Bytes [from, from + removed) of the text were replaced by `inserted` bytes; `text`
    // is the text afterwards.
    void replaced(std::string_view text, std::size_t from, std::size_t removed,
                  std::size_t inserted);

    // decodedLength(text.substr(0, byte), encoding)
    qsizetype charactersBefore(std::string_view text, std::size_t byte, TextEncoding encoding);
    // byteOfPosition(text, position, encoding)
    std::size_t byteOfCharacter(std::string_view text, qsizetype position, TextEncoding encoding);
    // decodedLength(text, encoding)
    qsizetype characterCount(std::string_view text, TextEncoding encoding);

private:
    // Of one block, or of a run of blocks.
    struct Counts {
        std::size_t bytes = 0;
        std::size_t characters = 0;
        // Unsigned, so a difference added for a block that shrinks wraps around and the
        // sums come out right.
        Counts& operator+=(const Counts& more) {
            bytes += more.bytes;
            characters += more.characters;
            return *this;
        }
    };

    bool ready(std::string_view text, TextEncoding encoding);
    std::vector<Counts> cut(std::string_view text, std::size_t from, std::size_t to) const;
    void sumBlocks();
    void changeBlock(std::size_t block, Counts counts);
    Counts before(std::size_t block) const;
    template <class Fits> std::pair<std::size_t, Counts> mostBlocksWhere(Fits fits) const;

    bool counted_ = false;
    // Every block after the first starts with a byte that is no UTF-8 continuation byte,
    // where the whole text's walk in byteOfPosition() stops too; no block is empty.
    std::vector<Counts> blocks_;
    // tree_[i] holds the sums of blocks [i - (i & -i), i); tree_[0] is unused.
    std::vector<Counts> tree_;
};

} // namespace vantor::ui

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class DocFile;

// The lines a pager shows, taken one at a time where the user is, so that a
// long document or menu is never read, escaped or laid out whole. Positions
// are the source's own: a byte offset into a text, a line of a menu.
class PageSource {
public:
    virtual ~PageSource() = default;

    // The position after the last line.
    virtual std::uint64_t end() const = 0;
    // Whether a line starts at pos. An empty text is one empty line.
    bool more(std::uint64_t pos) const { return pos < end() || pos == 0; }
    // The line at pos, without its line feed; pos moves to the next line.
    // False when there is none.
    virtual bool line(std::uint64_t& pos, std::string& text) = 0;
};

// A text in memory, split at line feeds; it must outlive this.
class TextLines final : public PageSource {
public:
    explicit TextLines(const std::string& text) : m_text(text) {}
    std::uint64_t end() const override { return m_text.size(); }
    bool line(std::uint64_t& pos, std::string& text) override;

private:
    const std::string& m_text;
};

// A document's local file, read a block at a time around the lines asked
// for; the file must stay open while this lives. A line longer than
// linepiece comes in pieces of that size, so no line is held whole.
class FileLines final : public PageSource {
public:
    static constexpr std::size_t blocksize = 256 * 1024;
    static constexpr std::size_t linepiece = 1024 * 1024;

    explicit FileLines(const DocFile& file) : m_file(file) {}
    std::uint64_t end() const override;
    bool line(std::uint64_t& pos, std::string& text) override;
    // Whether the last line read ended with a line feed (not in a piece's cut).
    bool fed() const { return m_fed; }

private:
    // Makes the block hold the byte at pos; false when it cannot be read.
    bool load(std::uint64_t pos);

    const DocFile& m_file;
    std::string m_block;
    std::uint64_t m_blockat = 0;
    bool m_fed = false;
};

#include "documents/PageImagePng.h"

#include "model/FormatError.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

namespace notes {

namespace {

// The length symbols of deflate: the shortest length of each and its extra bits.
constexpr int kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr int kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};

// The length symbol index (0 for symbol 257) of every match length.
const std::array<uchar, 259>& lengthIndex() {
    static const std::array<uchar, 259> table = [] {
        std::array<uchar, 259> result{};
        for (int length = 3; length <= 258; ++length) {
            int index = 28;
            while (kLengthBase[index] > length)
                --index;
            result[size_t(length)] = uchar(index);
        }
        return result;
    }();
    return table;
}

constexpr quint32 reversed(quint32 code, int length) {
    quint32 result = 0;
    for (int i = 0; i < length; ++i)
        result |= ((code >> i) & 1u) << (length - 1 - i);
    return result;
}

// Huffman code lengths for the given symbol counts, none longer than limit: the counts are
// halved until the tree fits (blocks are short, so this rarely runs twice). At least two
// symbols get a code, so the code is always complete.
std::vector<int> codeLengths(std::vector<quint64> counts, int limit) {
    const size_t symbols = counts.size();
    std::vector<int> lengths(symbols, 0);
    int used = 0;
    for (const quint64 count : counts)
        used += count > 0 ? 1 : 0;
    for (size_t i = 0; used < 2 && i < symbols; ++i)
        if (counts[i] == 0) {
            counts[i] = 1;
            ++used;
        }
    for (;;) {
        // Nodes: the leaves first, then the merged ones; a min-heap by count.
        std::vector<quint64> weight;
        std::vector<int> parent;
        std::vector<int> heap;
        for (size_t i = 0; i < symbols; ++i)
            if (counts[i] > 0) {
                heap.push_back(int(weight.size()));
                weight.push_back(counts[i]);
                parent.push_back(-1);
            }
        const int leaves = int(weight.size());
        const auto heavier = [&weight](int a, int b) { return weight[size_t(a)] > weight[size_t(b)]; };
        std::make_heap(heap.begin(), heap.end(), heavier);
        while (heap.size() > 1) {
            std::pop_heap(heap.begin(), heap.end(), heavier);
            const int a = heap.back();
            heap.pop_back();
            std::pop_heap(heap.begin(), heap.end(), heavier);
            const int b = heap.back();
            heap.pop_back();
            const int node = int(weight.size());
            weight.push_back(weight[size_t(a)] + weight[size_t(b)]);
            parent.push_back(-1);
            parent[size_t(a)] = node;
            parent[size_t(b)] = node;
            heap.push_back(node);
            std::push_heap(heap.begin(), heap.end(), heavier);
        }
        std::vector<int> depth(weight.size(), 0);
        for (int node = int(weight.size()) - 2; node >= 0; --node)
            depth[size_t(node)] = depth[size_t(parent[size_t(node)])] + 1;
        int longest = 0;
        for (int leaf = 0; leaf < leaves; ++leaf)
            longest = std::max(longest, depth[size_t(leaf)]);
        if (longest <= limit) {
            int leaf = 0;
            for (size_t i = 0; i < symbols; ++i)
                lengths[i] = counts[i] > 0 ? depth[size_t(leaf++)] : 0;
            return lengths;
        }
        for (quint64& count : counts)
            if (count > 0)
                count = (count + 1) / 2;
    }
}

// The canonical codes of the given lengths, bit-reversed for the stream.
struct Code {
    quint32 bits = 0;
    int length = 0;
};

std::vector<Code> canonicalCodes(const std::vector<int>& lengths) {
    std::array<int, 16> perLength{};
    for (const int length : lengths)
        if (length > 0)
            ++perLength[size_t(length)];
    std::array<quint32, 16> next{};
    quint32 code = 0;
    for (int length = 1; length < 16; ++length) {
        code = (code + quint32(perLength[size_t(length - 1)])) << 1;
        next[size_t(length)] = code;
    }
    std::vector<Code> codes(lengths.size());
    for (size_t i = 0; i < lengths.size(); ++i)
        if (const int length = lengths[i]; length > 0)
            codes[i] = {reversed(next[size_t(length)]++, length), length};
    return codes;
}

// The Adler-32 sum of the uncompressed stream, with runs of one byte value added in closed
// form: after n bytes v, a grows by n v and b by n a + v n (n + 1) / 2.
// Single bytes and short stretches are summed inline, their remainders taken only every
// kDeferred bytes (the 64-bit sums cannot overflow before).
class Adler32 {
public:
    void add(const uchar* bytes, size_t count) {
        if (count >= 64) {
            reduce();
            const uLong sum = adler32_z(uLong(value()), bytes, count);
            a_ = sum & 0xFFFFu;
            b_ = (sum >> 16) & 0xFFFFu;
            return;
        }
        for (size_t i = 0; i < count; ++i) {
            a_ += bytes[i];
            b_ += a_;
        }
        deferred_ += count;
        if (deferred_ >= kDeferred)
            reduce();
    }
    void addRun(uchar value, quint64 count) {
        reduce();
        const quint64 n = count % kBase;
        const quint64 triangle =
            count % 2 == 0 ? (count / 2 % kBase) * ((count + 1) % kBase) % kBase : n * ((count + 1) / 2 % kBase) % kBase;
        b_ = quint32((b_ + n * a_ + value * triangle) % kBase);
        a_ = quint32((a_ + n * value) % kBase);
    }
    quint32 value() const { return quint32(((b_ % kBase) << 16) | (a_ % kBase)); }

private:
    static constexpr quint64 kBase = 65521;
    static constexpr quint64 kDeferred = quint64(1) << 20;
    void reduce() {
        a_ %= kBase;
        b_ %= kBase;
        deferred_ = 0;
    }
    quint64 a_ = 1;
    quint64 b_ = 0;
    quint64 deferred_ = 0;
};

// The distance symbols of deflate: the shortest distance of each and its extra bits.
constexpr int kDistanceBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                                   193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr int kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6,
                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr int kWindow = 32768;

// The distance symbol of every distance: for the first 256 directly, beyond by the
// distance less one over 128.
int distanceSymbol(int distance) {
    static const std::array<uchar, 512> table = [] {
        std::array<uchar, 512> result{};
        for (int symbol = 0; symbol < 30; ++symbol) {
            const int first = kDistanceBase[symbol] - 1;
            const int last = first + (1 << kDistanceExtra[symbol]);
            for (int d = first; d < last; ++d) {
                if (d < 256)
                    result[size_t(d)] = uchar(symbol);
                else
                    result[size_t(256 + (d >> 7))] = uchar(symbol);
            }
        }
        return result;
    }();
    const int d = distance - 1;
    return d < 256 ? table[size_t(d)] : table[size_t(256 + (d >> 7))];
}

// Deflate blocks of literals and matches, fed token by token or a run of one byte at a
// time (a literal and distance-1 matches), gathered into blocks that each get Huffman
// codes of their own. Keeps the Adler-32 sum and length of what it was fed.
class Deflater {
public:
    // Writes deflate blocks (no zlib header) into room made for `expected` bytes.
    explicit Deflater(size_t expected) {
        out_.resize(qsizetype(std::max<size_t>(expected, 64)));
        tokens_.resize(kBlockTokens);
    }

    void repeat(uchar value, quint64 count) {
        if (count == 0)
            return;
        if (pending_ > 0 && value == pendingValue_) {
            pending_ += count;
            return;
        }
        flushRun();
        pendingValue_ = value;
        pending_ = count;
    }

    void literal(uchar value) {
        flushRun();
        adler_.add(&value, 1);
        ++length_;
        token(value);
        written_ = true;
        last_ = value;
    }

    // A match of the bytes, found `distance` bytes back (3 to 258 bytes).
    void match(const uchar* bytes, int length, int distance) {
        flushRun();
        adler_.add(bytes, size_t(length));
        length_ += quint64(length);
        token(quint32(256 + length) | (quint32(distance) << 16));
        last_ = bytes[length - 1];
    }

    // The blocks, ending on a whole byte: with the final block when `last`, else with an
    // empty stored block (what a full flush writes), so that further blocks may follow.
    QByteArray finish(bool last) {
        flushRun();
        writeBlock(last);
        room(16);
        if (!last) {
            put(0, 1);  // not final
            put(0, 2);  // stored
        }
        if (count_ > 0)
            put(0, (8 - count_ % 8) % 8);
        if (!last) {
            put(0, 16);       // no bytes
            put(0xFFFF, 16);  // their complement
        }
        while (count_ > 0) {
            out_[qsizetype(used_++)] = char(uchar(bits_));
            bits_ >>= 8;
            count_ -= 8;
        }
        out_.resize(qsizetype(used_));
        return std::move(out_);
    }

    // The Adler-32 sum and length of the bytes fed so far.
    quint32 adler() const { return adler_.value(); }
    quint64 length() const { return length_; }

private:
    // Tokens: a literal byte (0 to 255), or 256 + the length of a match and its distance
    // in the upper 16 bits.
    static constexpr size_t kBlockTokens = size_t(1) << 16;
    static constexpr int kEndOfBlock = 256;

    QByteArray out_;
    size_t used_ = 0;
    std::vector<quint32> tokens_;
    size_t tokenCount_ = 0;
    quint64 bits_ = 0;
    int count_ = 0;
    Adler32 adler_;
    uchar pendingValue_ = 0;
    quint64 pending_ = 0;
    bool written_ = false;  // whether a byte lies in the window for a distance-1 match
    uchar last_ = 0;
    quint64 length_ = 0;

    // Makes room for the given number of bytes; put writes without checking.
    void room(size_t bytes) {
        if (used_ + bytes > size_t(out_.size()))
            out_.resize(qsizetype(std::max(size_t(out_.size()) * 2, used_ + bytes)));
    }

    // Up to 32 bits at once.
    void put(quint32 bits, int length) {
        bits_ |= quint64(bits) << count_;
        count_ += length;
        if (count_ >= 32) {
            const quint32 word = quint32(bits_);
            const uchar bytes[4] = {uchar(word), uchar(word >> 8), uchar(word >> 16), uchar(word >> 24)};
            std::memcpy(out_.data() + used_, bytes, 4);
            used_ += 4;
            bits_ >>= 32;
            count_ -= 32;
        }
    }

    void token(quint32 value) {
        tokens_[tokenCount_++] = value;
        if (tokenCount_ == kBlockTokens)
            writeBlock(false);
    }

    // The pending run: one literal unless the byte before it has the same value, then
    // distance-1 matches of at most 258 bytes, none shorter than 3.
    void flushRun() {
        quint64 count = pending_;
        if (count == 0)
            return;
        pending_ = 0;
        length_ += count;
        const uchar value = pendingValue_;
        adler_.addRun(value, count);
        if (!written_ || last_ != value) {
            token(value);
            --count;
            written_ = true;
            last_ = value;
        }
        while (count >= 3) {
            quint64 length = count > 258 ? 258 : count;
            if (count > 258 && count - 258 < 3)
                length = count - 3;
            token(quint32(256 + length) | (1u << 16));
            count -= length;
        }
        while (count-- > 0)
            token(value);
    }

    // The gathered tokens as one block with dynamic Huffman codes.
    void writeBlock(bool last) {
        const auto& lengthOf = lengthIndex();
        std::vector<quint64> counts(286, 0);
        std::vector<quint64> distanceCounts(30, 0);
        for (size_t i = 0; i < tokenCount_; ++i) {
            const quint32 t = tokens_[i];
            const quint32 symbol = t & 0xFFFFu;
            if (symbol < 256) {
                ++counts[symbol];
            } else {
                ++counts[size_t(257 + lengthOf[symbol - 256])];
                ++distanceCounts[size_t(distanceSymbol(int(t >> 16)))];
            }
        }
        counts[kEndOfBlock] = 1;
        const std::vector<int> literalLengths = codeLengths(counts, 15);
        const std::vector<Code> literalCodes = canonicalCodes(literalLengths);
        int literalCount = 286;
        while (literalCount > 257 && literalLengths[size_t(literalCount - 1)] == 0)
            --literalCount;
        const std::vector<int> distanceLengths = codeLengths(distanceCounts, 15);
        const std::vector<Code> distanceCodes = canonicalCodes(distanceLengths);
        int distanceCount = 30;
        while (distanceCount > 1 && distanceLengths[size_t(distanceCount - 1)] == 0)
            --distanceCount;

        // The code lengths, literal/length then distance, run-length coded with symbols 16
        // (repeat the previous 3 to 6 times), 17 (3 to 10 zeros) and 18 (11 to 138 zeros).
        std::vector<int> sequence(literalLengths.begin(), literalLengths.begin() + literalCount);
        sequence.insert(sequence.end(), distanceLengths.begin(), distanceLengths.begin() + distanceCount);
        struct LengthToken {
            int symbol;
            int extra;
        };
        std::vector<LengthToken> lengthTokens;
        for (size_t i = 0; i < sequence.size();) {
            const int value = sequence[i];
            size_t run = 1;
            while (i + run < sequence.size() && sequence[i + run] == value)
                ++run;
            size_t left = run;
            if (value == 0) {
                while (left >= 11) {
                    const size_t take = std::min<size_t>(left, 138);
                    lengthTokens.push_back({18, int(take - 11)});
                    left -= take;
                }
                if (left >= 3) {
                    lengthTokens.push_back({17, int(left - 3)});
                    left = 0;
                }
            } else {
                lengthTokens.push_back({value, 0});
                --left;
                while (left >= 3) {
                    const size_t take = std::min<size_t>(left, 6);
                    lengthTokens.push_back({16, int(take - 3)});
                    left -= take;
                }
            }
            for (; left > 0; --left)
                lengthTokens.push_back({value, 0});
            i += run;
        }
        std::vector<quint64> lengthCounts(19, 0);
        for (const LengthToken& t : lengthTokens)
            ++lengthCounts[size_t(t.symbol)];
        const std::vector<int> lengthLengths = codeLengths(lengthCounts, 7);
        const std::vector<Code> lengthCodes = canonicalCodes(lengthLengths);
        static constexpr int kLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
        int lengthCodeCount = 19;
        while (lengthCodeCount > 4 && lengthLengths[size_t(kLengthOrder[lengthCodeCount - 1])] == 0)
            --lengthCodeCount;

        // At most 15 + 5 + 15 + 13 bits a token and a header of a few hundred bytes.
        room(tokenCount_ * 6 + 1024);
        put(last ? 1 : 0, 1);
        put(2, 2);  // dynamic Huffman codes
        put(quint32(literalCount - 257), 5);
        put(quint32(distanceCount - 1), 5);
        put(quint32(lengthCodeCount - 4), 4);
        for (int i = 0; i < lengthCodeCount; ++i)
            put(quint32(lengthLengths[size_t(kLengthOrder[i])]), 3);
        static constexpr int kExtraBits[19] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 7};
        for (const LengthToken& t : lengthTokens) {
            const Code& code = lengthCodes[size_t(t.symbol)];
            put(code.bits, code.length);
            if (kExtraBits[t.symbol] > 0)
                put(quint32(t.extra), kExtraBits[t.symbol]);
        }

        // Each match length's symbol and extra bits, and each distance symbol's code,
        // written at once with their extra bits.
        std::array<Code, 259> lengths{};
        for (int length = 3; length <= 258; ++length) {
            const int index = lengthOf[size_t(length)];
            const Code& symbol = literalCodes[size_t(257 + index)];
            if (symbol.length == 0)
                continue;
            lengths[size_t(length)] = {symbol.bits | (quint32(length - kLengthBase[index]) << symbol.length),
                                       symbol.length + kLengthExtra[index]};
        }
        for (size_t i = 0; i < tokenCount_; ++i) {
            const quint32 t = tokens_[i];
            const quint32 symbol = t & 0xFFFFu;
            if (symbol < 256) {
                put(literalCodes[symbol].bits, literalCodes[symbol].length);
                continue;
            }
            const Code& length = lengths[symbol - 256];
            put(length.bits, length.length);
            const int distance = int(t >> 16);
            const int d = distanceSymbol(distance);
            const Code& code = distanceCodes[size_t(d)];
            put(code.bits | (quint32(distance - kDistanceBase[d]) << code.length), code.length + kDistanceExtra[d]);
        }
        put(literalCodes[kEndOfBlock].bits, literalCodes[kEndOfBlock].length);
        tokenCount_ = 0;
    }
};

// The number of pixels from x on equal to the one at x (at least one), compared eight at a
// time.
int sameRun(const quint32* line, int x, int width) {
    const quint32 pixel = line[x];
    const quint64 pair = quint64(pixel) | (quint64(pixel) << 32);
    int end = x + 1;
    for (; end + 8 <= width; end += 8) {
        quint64 words[4];
        std::memcpy(words, line + end, sizeof words);
        if (((words[0] ^ pair) | (words[1] ^ pair) | (words[2] ^ pair) | (words[3] ^ pair)) != 0)
            break;
    }
    while (end < width && line[end] == pixel)
        ++end;
    return end - x;
}

void putPixel(uchar* bytes, quint32 pixel) {
    bytes[0] = uchar(qRed(pixel));
    bytes[1] = uchar(qGreen(pixel));
    bytes[2] = uchar(qBlue(pixel));
}

}  // namespace

// The rows of a part and their deflate stream. Rows are not filtered: on paper with ink,
// the ink's few colours repeat far more often than their differences from the rows above
// do. Runs of one colour (the paper, the inside of thick strokes) go in as runs; the rest
// is matched against the window through hash chains, as zlib does, but only where it is.
// The last rows lie in a ring, as many as the deflate window reaches back into, each as
// the stream has it (filter byte and samples) with a few bytes after it.
struct PageImagePartEncoder::Stream {
    Stream(int width, size_t expected)
        : deflater(expected), stride(1 + 3 * qint64(width)), slots(int(kWindow / stride) + 2),
          ring(size_t(slots) * size_t(stride + kPadding), 0), head(size_t(1) << kHashBits, 0), chain(kWindow, 0) {}

    static constexpr int kHashBits = 15;
    static constexpr int kPadding = 8;
    static constexpr int kMinMatch = 4;
    static constexpr int kMaxMatch = 258;
    // Candidates tried per position, and a match long enough to stop looking further.
    static constexpr int kChain = 8;
    static constexpr int kGoodMatch = 32;
    // Pixels of one colour that make a run rather than part of what is matched.
    static constexpr int kRunPixels = 4;

    // What a row is made of, left to right: runs of one colour and stretches to match,
    // as byte offsets in the row.
    struct Piece {
        qint64 from;
        qint64 to;
        bool run;
    };

    Deflater deflater;
    qint64 stride;
    int slots;
    std::vector<uchar> ring;
    // Per hash, the last position (part stream offset + 1) with it; per position in the
    // window, the one before it with the same hash. 32 bits each, so that both tables
    // stay in the processor's cache (a part holds less than 4 GiB of stream: see
    // PageImagePartEncoder).
    std::vector<quint32> head;
    std::vector<quint32> chain;
    qint64 row = 0;  // the row being written
    std::vector<Piece> pieces;

    uchar* slot(qint64 y) { return ring.data() + size_t(y % slots) * size_t(stride + kPadding); }

    static quint32 hashAt(const uchar* bytes) {
        quint32 word;
        std::memcpy(&word, bytes, 4);
        return (word * 2654435761u) >> (32 - kHashBits);
    }

    void insert(qint64 position, const uchar* bytes) {
        const quint32 h = hashAt(bytes);
        chain[size_t(position & (kWindow - 1))] = head[h];
        head[h] = quint32(position + 1);
    }

    // The longest match for the row's bytes from `at` on, none past the row's end: its
    // length (0 when under kMinMatch) and distance.
    std::pair<int, int> longestMatch(const uchar* line, qint64 at) {
        const qint64 position = row * stride + at;
        const int limit = int(std::min<qint64>(kMaxMatch, stride - at));
        if (limit < kMinMatch)
            return {0, 0};
        int best = kMinMatch - 1;
        int bestDistance = 0;
        const uchar* here = line + at;
        qint64 candidate = qint64(head[hashAt(here)]);
        for (int tries = 0; tries < kChain && candidate > 0; ++tries) {
            const qint64 earlier = candidate - 1;
            const qint64 distance = position - earlier;
            if (distance <= 0 || distance > kWindow)
                break;
            const qint64 earlierRow = earlier / stride;
            const qint64 earlierAt = earlier - earlierRow * stride;
            const uchar* there = slot(earlierRow) + earlierAt;
            const int reach = int(std::min<qint64>(limit, stride - earlierAt));
            if (reach > best && there[best] == here[best]) {
                int length = 0;
                for (; length + 8 <= reach; length += 8) {
                    quint64 a;
                    quint64 b;
                    std::memcpy(&a, here + length, 8);
                    std::memcpy(&b, there + length, 8);
                    if (a != b)
                        break;
                }
                while (length < reach && here[length] == there[length])
                    ++length;
                if (length > best) {
                    best = length;
                    bestDistance = int(distance);
                    if (length >= kGoodMatch || length == limit)
                        break;
                }
            }
            const qint64 next = qint64(chain[size_t(earlier & (kWindow - 1))]);
            if (next >= candidate)
                break;
            candidate = next;
        }
        return best >= kMinMatch ? std::pair{best, bestDistance} : std::pair{0, 0};
    }

    // Lays the row out in its slot and cuts it into pieces.
    void readRow(const quint32* line, int width) {
        uchar* bytes = slot(row);
        pieces.clear();
        bytes[0] = 0;  // no filter
        pieces.push_back({0, 1, false});
        for (int x = 0; x < width;) {
            const quint32 pixel = line[x];
            const int count = sameRun(line, x, width);
            uchar* at = bytes + 1 + 3 * qint64(x);
            putPixel(at, pixel);
            // The rest of a run by doubling what is there.
            for (qint64 done = 3, total = 3 * qint64(count); done < total; done *= 2)
                std::memcpy(at + done, at, size_t(std::min(done, total - done)));
            const qint64 from = 1 + 3 * qint64(x);
            const qint64 to = from + 3 * qint64(count);
            if (count >= kRunPixels)
                pieces.push_back({from, to, true});
            else if (!pieces.back().run)
                pieces.back().to = to;
            else
                pieces.push_back({from, to, false});
            x += count;
        }
        std::memset(bytes + stride, 0, kPadding);
    }

    // Writes the row's pieces: runs as runs, the rest matched.
    void writeRow() {
        const uchar* line = slot(row);
        const qint64 base = row * stride;
        qint64 at = 0;
        for (const Piece& piece : pieces) {
            if (at >= piece.to)
                continue;  // taken by a match that reached into it
            if (piece.run) {
                const uchar* pixel = line + piece.from;
                if (pixel[0] == pixel[1] && pixel[1] == pixel[2]) {
                    deflater.repeat(pixel[0], quint64(piece.to - at));
                    at = piece.to;
                    continue;
                }
                // A colour: its first pixel, then the pixel before again and again.
                for (; at < piece.from + 3; ++at)
                    deflater.literal(line[at]);
                while (at < piece.to) {
                    qint64 length = std::min<qint64>(kMaxMatch, piece.to - at);
                    if (piece.to - at - length > 0 && piece.to - at - length < 3)
                        length -= 3;
                    if (length < 3) {
                        deflater.literal(line[at++]);
                        continue;
                    }
                    deflater.match(line + at, int(length), 3);
                    at += length;
                }
                continue;
            }
            // Matches are looked for at the starts of pixels only: the colours of ink
            // repeat as whole pixels, and a third of the searches finds nearly all of it.
            // Pieces end on pixels, and so does every match (a row's rest and the longest
            // match are whole pixels), so `at` stays on pixel starts past the filter byte.
            if (at == 0) {
                deflater.literal(line[at]);
                ++at;
            }
            while (at < piece.to) {
                auto [length, distance] = longestMatch(line, at);
                if (length == 0) {
                    insert(base + at, line + at);
                    deflater.literal(line[at]);
                    deflater.literal(line[at + 1]);
                    deflater.literal(line[at + 2]);
                    at += 3;
                    continue;
                }
                length -= length % 3;
                deflater.match(line + at, length, distance);
                // Short matches are ink and worth finding again; long ones are entered by
                // their first pixel only.
                const int entered = length <= 18 ? length : 1;
                for (int k = 0; k < entered; k += 3)
                    insert(base + at + k, line + at + k);
                at += length;
            }
        }
        ++row;
    }
};

namespace {

void appendBigEndian(QByteArray& bytes, quint32 value) {
    const char four[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    bytes.append(four, 4);
}

// The CRC-32 of the bytes continued from `crc`.
quint32 crcOf(quint32 crc, const char* data, qsizetype length) {
    return quint32(crc32_z(crc, reinterpret_cast<const Bytef*>(data), size_t(length)));
}

// A chunk's CRC, over its type and data.
quint32 chunkCrc(const QByteArray& bytes, qsizetype typeAt, qsizetype end) {
    return crcOf(0, bytes.constData() + typeAt, end - typeAt);
}

}  // namespace

PageImagePartEncoder::PageImagePartEncoder(int width, int rows, bool last) : width_(width), rows_(rows), last_(last) {
    if (width <= 0 || rows <= 0)
        throw StateError(QStringLiteral("The page image cannot be encoded: it is empty"));
    // Stream positions are kept in 32 bits.
    if ((1 + 3 * qint64(width)) * qint64(rows) >= qint64(0xFFFFFFFF))
        throw StateError(QStringLiteral("The page image cannot be encoded: it is too large"));
    stream_ = std::make_unique<Stream>(width, size_t(width) * size_t(rows) / 16 + 1024);
}

PageImagePartEncoder::~PageImagePartEncoder() = default;

void PageImagePartEncoder::addRows(QImage rows) {
    if (!stream_ || rows.isNull() || rows.width() != width_ || rowsDone_ + rows.height() > rows_)
        throw StateError(QStringLiteral("The page image cannot be encoded: the rows do not fit it"));
    // The page is opaque: 8-bit RGB without alpha, read straight from 32-bit pixels.
    if (rows.format() != QImage::Format_RGB32 && rows.format() != QImage::Format_ARGB32_Premultiplied &&
        rows.format() != QImage::Format_ARGB32)
        rows.convertTo(QImage::Format_RGB32);
    for (int y = 0; y < rows.height(); ++y) {
        stream_->readRow(reinterpret_cast<const quint32*>(rows.constScanLine(y)), width_);
        stream_->writeRow();
    }
    rowsDone_ += rows.height();
}

PageImagePart PageImagePartEncoder::finish() {
    if (rowsDone_ != rows_ || !stream_)
        throw StateError(QStringLiteral("The page image cannot be encoded: rows are missing"));
    PageImagePart part;
    part.deflate = stream_->deflater.finish(last_);
    part.adler = stream_->deflater.adler();
    part.length = stream_->deflater.length();
    stream_.reset();
    part.crc = crcOf(0, part.deflate.constData(), part.deflate.size());
    part.rows = rows_;
    part.last = last_;
    return part;
}

QByteArray assemblePageImage(QSize size, std::span<const PageImagePart> parts) {
    if (size.isEmpty() || parts.empty())
        throw StateError(QStringLiteral("The page image cannot be encoded: it is empty"));
    qint64 rows = 0;
    qint64 dataLength = 2 + 4;  // the zlib header and sum
    for (const PageImagePart& part : parts) {
        if (part.last != (&part == &parts.back()))
            throw StateError(QStringLiteral("The page image cannot be encoded: its parts are out of order"));
        rows += part.rows;
        dataLength += part.deflate.size();
    }
    if (rows != size.height())
        throw StateError(QStringLiteral("The page image cannot be encoded: rows are missing"));
    if (dataLength > qint64(0x7fffffff))
        throw StateError(QStringLiteral("The page image cannot be encoded: it is too large"));

    QByteArray png;
    png.reserve(qsizetype(8 + 25 + 8 + dataLength + 4 + 12));
    png.append("\x89PNG\r\n\x1a\n", 8);
    appendBigEndian(png, 13);
    png.append("IHDR", 4);
    appendBigEndian(png, quint32(size.width()));
    appendBigEndian(png, quint32(size.height()));
    png.append(char(8));      // bits per channel
    png.append(char(2));      // RGB
    png.append(3, char(0));   // deflate, adaptive filters, no interlace
    appendBigEndian(png, chunkCrc(png, 12, png.size()));
    // The image data in one chunk: a zlib stream of the parts' blocks one after another.
    appendBigEndian(png, quint32(dataLength));
    const qsizetype typeAt = png.size();
    png.append("IDAT", 4);
    png.append(char(0x78));  // deflate, 32 KiB window
    png.append(char(0x01));  // fastest; header check
    quint32 crc = chunkCrc(png, typeAt, png.size());
    quint32 adler = quint32(adler32(0L, Z_NULL, 0));
    for (const PageImagePart& part : parts) {
        png.append(part.deflate);
        crc = quint32(crc32_combine(crc, part.crc, z_off_t(part.deflate.size())));
        adler = quint32(adler32_combine(adler, part.adler, z_off_t(part.length)));
    }
    const qsizetype sumAt = png.size();
    appendBigEndian(png, adler);
    crc = crcOf(crc, png.constData() + sumAt, 4);
    appendBigEndian(png, crc);
    appendBigEndian(png, 0);
    png.append("IEND", 4);
    appendBigEndian(png, chunkCrc(png, png.size() - 4, png.size()));
    return png;
}

PageImageEncoder::PageImageEncoder(QSize size) : size_(size) {
    if (size.isEmpty())
        throw StateError(QStringLiteral("The page image cannot be encoded: it is empty"));
    part_ = std::make_unique<PageImagePartEncoder>(size.width(), size.height(), true);
}

PageImageEncoder::~PageImageEncoder() = default;

void PageImageEncoder::addRows(QImage rows) { part_->addRows(std::move(rows)); }

QByteArray PageImageEncoder::finish() {
    const PageImagePart part = part_->finish();
    return assemblePageImage(size_, std::span(&part, 1));
}

QByteArray encodePageImage(QImage pixels) {
    if (pixels.isNull())
        throw StateError(QStringLiteral("The page image cannot be encoded: it is empty"));
    PageImageEncoder encoder(pixels.size());
    encoder.addRows(std::move(pixels));
    return encoder.finish();
}

}  // namespace notes

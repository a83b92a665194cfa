// A writer of previous-generation documents for tests and fuzz seeds: the PC
// form ("VRKk", 322-byte header, 116-byte records, little-endian, trailer) and
// the Mac form (356-byte header, 136-byte records in its own layout,
// big-endian). Blocks that follow a record are appended as raw fields in the
// form's byte order.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

struct OldHeaderFields {
    uint32_t count = 0;
    uint16_t version = 11;
    uint16_t check = 326;  // PC form only
    int16_t left = 10;
    int16_t top = 20;
    int16_t width = 640;
    int16_t height = 480;
    bool paletteShown = false;  // Mac form only
    uint16_t anglePrecision = 1;
    uint16_t distancePrecision = 2;
    uint16_t otherPrecision = 3;
    uint8_t angleUnit = 0;     // 0 degrees, 1 directed degrees, 2 radians
    uint8_t distanceUnit = 0;  // 0 inches, 1 centimetres, 2 pixels
    uint8_t snapPoints = 0;
    std::string styleName = "Geneva";  // the first style block's face
};

struct OldRecordFields {
    uint16_t kind = 3;  // point
    uint32_t extraLength = 0;
    int16_t x = 0;
    int16_t y = 0;
    uint16_t parentCount = 0;
    float realA = 0;
    uint16_t styleFlags = 0;
    uint16_t styleFont = 1;
    uint16_t styleSize = 12;
    uint8_t oldClass = 1;  // point
    uint8_t color = 0;
    uint8_t row = 0;  // free
    uint8_t labelShown = 0;
    uint8_t traced = 1;
    uint8_t hidden = 0;
    uint8_t lineStyle = 0;
    float realB = 0;
    uint8_t labelByte = 0;
    std::string label;
    std::string second;
    uint8_t noCaptionLabel = 0;
};

class OldDocWriter {
public:
    explicit OldDocWriter(bool mac) : mac_(mac) {}

    bool Mac() const { return mac_; }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

    // Fields in the form's byte order.
    void U8(uint8_t v) { bytes_.push_back(v); }
    void U16(uint16_t v) { Put(v, 2); }
    void U32(uint32_t v) { Put(v, 4); }
    void I32(int32_t v) { Put(static_cast<uint32_t>(v), 4); }
    void F32(float v)
    {
        uint32_t bits = 0;
        std::memcpy(&bits, &v, 4);
        Put(bits, 4);
    }
    // Two adjacent i16 fields: the Mac form stores the pair the other way round.
    void I16Pair(int16_t a, int16_t b)
    {
        U16(static_cast<uint16_t>(mac_ ? b : a));
        U16(static_cast<uint16_t>(mac_ ? a : b));
    }
    void Raw(const std::vector<uint8_t>& raw) { bytes_.insert(bytes_.end(), raw.begin(), raw.end()); }

    void Header(const OldHeaderFields& h)
    {
        if (mac_)
            return MacHeader(h);
        const size_t at = bytes_.size();
        Raw({'V', 'R', 'K', 'k'});
        bytes_.resize(at + 4 + 322, 0);
        uint8_t* b = bytes_.data() + at + 4;
        PutAt(b + 0, h.count, 4);
        PutAt(b + 4, h.version, 2);
        PutAt(b + 8, h.check, 2);
        const int16_t window[4] = {h.left, h.top, h.width, h.height};
        for (int i = 0; i < 4; ++i)
            PutAt(b + 10 + 2 * i, static_cast<uint16_t>(window[i]), 2);
        std::memcpy(b + 23, h.styleName.data(), std::min<size_t>(h.styleName.size(), 31));
        PutAt(b + 312, h.anglePrecision, 2);
        PutAt(b + 314, h.distancePrecision, 2);
        PutAt(b + 316, h.otherPrecision, 2);
        b[318] = h.angleUnit;
        b[319] = h.distanceUnit;
        b[321] = h.snapPoints;
    }

    void Record(const OldRecordFields& r)
    {
        if (mac_)
            return MacRecord(r);
        const size_t at = bytes_.size();
        bytes_.resize(at + 116, 0);
        uint8_t* b = bytes_.data() + at;
        PutAt(b + 0, r.kind, 2);
        PutAt(b + 2, r.extraLength, 4);
        PutAt(b + 8, static_cast<uint16_t>(r.x), 2);
        PutAt(b + 10, static_cast<uint16_t>(r.y), 2);
        PutCommon(b, r);
        std::memcpy(b + 41, r.label.data(), std::min<size_t>(r.label.size(), 33));
        std::memcpy(b + 74, r.second.data(), std::min<size_t>(r.second.size(), 39));
    }

    // The record that ends the object list.
    void EndRecord()
    {
        OldRecordFields end;
        end.oldClass = 255;
        Record(end);
    }

    void Parents(const std::vector<uint16_t>& numbers)
    {
        for (uint16_t n : numbers)
            U16(n);
    }

    // The point block: position and label offsets.
    void PointBlock(int32_t x, int32_t y, int16_t labelX = 0, int16_t labelY = 0)
    {
        I32(x);
        I32(y);
        I16Pair(labelX, labelY);
    }

    // The generic block of a class without a reader: u16 length, u16 0, bytes.
    void GenericBlock(uint16_t length)
    {
        U16(length);
        U16(0);
        bytes_.resize(bytes_.size() + length, 0);
    }

    // The button block: its length, the 10-byte head (old type; an animate
    // button's u16 target count at 2, a move button's speed byte at 3), one
    // 16-byte block per animate target and extra bytes the length counts.
    struct ButtonTarget {
        uint32_t target;
        uint32_t path;
        uint8_t speed;
        uint8_t direction;
    };
    void ButtonBlock(uint8_t type, uint8_t speed, const std::vector<ButtonTarget>& targets = {}, size_t extra = 0)
    {
        U32(static_cast<uint32_t>(10 + 16 * targets.size() + extra));
        U8(type);
        U8(0);
        if (targets.empty()) {
            U8(0);
            U8(speed);
        } else {
            U16(static_cast<uint16_t>(targets.size()));
        }
        bytes_.resize(bytes_.size() + 6, 0);
        for (const ButtonTarget& t : targets) {
            U32(t.target);
            U32(t.path);
            bytes_.resize(bytes_.size() + 6, 0);
            U8(t.speed);
            U8(t.direction);
        }
        bytes_.resize(bytes_.size() + extra, 0);
    }

    void TrailerRecord(uint16_t tag, const std::vector<uint8_t>& body)
    {
        U16(tag);
        U32(static_cast<uint32_t>(body.size()));
        Raw(body);
    }

    // Tag 2001: {u16 old font number, 32-byte face} per font.
    void FontTable(const std::vector<std::pair<uint16_t, std::string>>& fonts)
    {
        std::vector<uint8_t> body;
        for (const auto& [number, face] : fonts) {
            body.push_back(static_cast<uint8_t>(number));
            body.push_back(static_cast<uint8_t>(number >> 8));
            std::vector<uint8_t> name(32, 0);
            std::memcpy(name.data(), face.data(), std::min<size_t>(face.size(), 32));
            body.insert(body.end(), name.begin(), name.end());
        }
        TrailerRecord(2001, body);
    }

    void TrailerEnd() { U16(0); }

private:
    void Put(uint32_t v, int width)
    {
        const size_t at = bytes_.size();
        bytes_.resize(at + static_cast<size_t>(width));
        PutAt(bytes_.data() + at, v, width);
    }

    void PutAt(uint8_t* p, uint32_t v, int width) const
    {
        for (int i = 0; i < width; ++i)
            p[mac_ ? width - 1 - i : i] = static_cast<uint8_t>(v >> (8 * i));
    }

    static uint32_t Bits(float v)
    {
        uint32_t bits = 0;
        std::memcpy(&bits, &v, 4);
        return bits;
    }

    // Fields at the same offsets in both record layouts.
    void PutCommon(uint8_t* b, const OldRecordFields& r) const
    {
        PutAt(b + 16, r.parentCount, 2);
        PutAt(b + 18, Bits(r.realA), 4);
        PutAt(b + 22, r.styleFlags, 2);
        PutAt(b + 24, r.styleFont, 2);
        PutAt(b + 26, r.styleSize, 2);
        const uint8_t bytes[7] = {r.oldClass, r.color, r.row, r.labelShown, r.traced, r.hidden, r.lineStyle};
        std::memcpy(b + 28, bytes, sizeof bytes);
        PutAt(b + 36, Bits(r.realB), 4);
        b[40] = r.labelByte;
        b[115] = r.noCaptionLabel;
    }

    static void PascalAt(uint8_t* p, const std::string& text, size_t most)
    {
        const size_t n = std::min(text.size(), most);
        p[0] = static_cast<uint8_t>(n);
        std::memcpy(p + 1, text.data(), n);
    }

    // Mac header: u32 count, u16 version, window rectangle {top, left,
    // bottom, right} at 8, origin {y, x} at 16, style names as length-prefixed
    // strings at 20 + 40 k, palette flag at 300, precisions (angle, distance,
    // other) at 302, units at 308 and 309, snap flag at 310.
    void MacHeader(const OldHeaderFields& h)
    {
        const size_t at = bytes_.size();
        bytes_.resize(at + 356, 0);
        uint8_t* b = bytes_.data() + at;
        PutAt(b + 0, h.count, 4);
        PutAt(b + 4, h.version, 2);
        const int16_t rect[4] = {h.top, h.left, static_cast<int16_t>(h.top + h.height),
                                 static_cast<int16_t>(h.left + h.width)};
        for (int i = 0; i < 4; ++i)
            PutAt(b + 8 + 2 * i, static_cast<uint16_t>(rect[i]), 2);
        PutAt(b + 16, static_cast<uint16_t>(h.top), 2);
        PutAt(b + 18, static_cast<uint16_t>(h.left), 2);
        PascalAt(b + 20, h.styleName, 31);
        b[300] = h.paletteShown;
        PutAt(b + 302, h.anglePrecision, 2);
        PutAt(b + 304, h.distancePrecision, 2);
        PutAt(b + 306, h.otherPrecision, 2);
        b[308] = h.angleUnit;
        b[309] = h.distanceUnit;
        b[310] = h.snapPoints;
    }

    // Mac record: as the PC record up to offset 41, the position pair stored
    // {y, x}, the texts as length-prefixed strings at 41 and 74, 20 bytes of
    // its own at the end.
    void MacRecord(const OldRecordFields& r)
    {
        const size_t at = bytes_.size();
        bytes_.resize(at + 136, 0);
        uint8_t* b = bytes_.data() + at;
        PutAt(b + 0, r.kind, 2);
        PutAt(b + 2, r.extraLength, 4);
        PutAt(b + 8, static_cast<uint16_t>(r.y), 2);
        PutAt(b + 10, static_cast<uint16_t>(r.x), 2);
        PutCommon(b, r);
        PascalAt(b + 41, r.label, 32);
        PascalAt(b + 74, r.second, 38);
    }

    bool mac_;
    std::vector<uint8_t> bytes_;
};

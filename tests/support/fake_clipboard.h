// A recording fake of the clipboard, the colour chooser and the start-up
// services of the platform: each PutClipboard and ClipPutSketchBlock is logged
// with what it was given (and frees what it takes, as the real ones do); the
// script block, the blocks by kind and the chooser answer what the test set.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/base/rect.h"

struct SketchObject;

struct FakeClipPut {
    bool makePicture;
    IntRect rect;
    SketchObject* picture;
    std::vector<uint8_t> script;  // empty when none was given
    std::vector<uint8_t> header;
};

struct FakeClipboard {
    std::vector<FakeClipPut> puts;
    // The script block GetClipboardScript hands out: none when unset.
    std::optional<std::vector<uint8_t>> scriptHeader;
    std::vector<uint8_t> scriptBody;
    int32_t beeps = 0;
    int32_t pickerCalls = 0;
    int32_t pickerStart = -1;             // the colour the chooser was last started on
    std::optional<int32_t> pickerAnswer;  // the colour chosen; none: cancelled
    int32_t folderScans = 0;
    // The image PastePicture hands out, as copies: no picture when both are unset.
    std::optional<std::vector<uint8_t>> pictureBitmap;
    std::optional<std::vector<uint8_t>> pictureMetafile;
    int32_t pastes = 0;
    // What ClipPutSketchBlock was last given; the blocks ClipGetBlock hands
    // out by kind (none when unset).
    int32_t sketchPuts = 0;
    std::optional<std::string> putSketch;
    std::optional<std::string> putText;
    std::optional<std::string> blocks[4];
};

extern FakeClipboard gFakeClipboard;

void FakeClipboardReset();

// A started core with a document whose one page is current, the sketch's
// stored bytes for before-and-after comparisons, and the pane helpers the
// sheet tests share.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/base/list.h"
#include "core/model/document.h"
#include "core/model/object.h"
#include "core/model/selection.h"
#include "core/model/sketch.h"
#include "core_fixture.h"
#include "doc_builder.h"
#include "fake_platform.h"
#include "fake_sheets.h"

class PanesTest : public CoreFixture {
protected:
    void SetUp() override
    {
        CoreFixture::SetUp();
        FakePlatformReset();
        ASSERT_EQ(NewDocument(&document, nullptr), kStatusOk);
        ASSERT_EQ(AddDocumentItem(document, &page, kDocSlotPages, nullptr), kStatusOk);
        SetCurrentSketch(page, &previous);
    }

    void TearDown() override
    {
        SetCurrentSketch(previous, nullptr);
        FreeDocument(document);
    }

    // The page as a stored stream, written without a selection so that what
    // the panes select does not count.
    std::vector<uint8_t> Stored()
    {
        SelClear();
        StatusCode status = kStatusOk;
        std::vector<uint8_t> bytes = BuilderWriteSketch(gCurrentSketch, true, false, &status);
        EXPECT_EQ(status, kStatusOk);
        return bytes;
    }

    static std::string FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
    {
        const size_t n = std::min(a.size(), b.size());
        for (size_t i = 0; i < n; ++i)
            if (a[i] != b[i])
                return "byte " + std::to_string(i);
        return a.size() == b.size() ? "" : "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    }

    Document* document = nullptr;
    Sketch* page = nullptr;
    Sketch* previous = nullptr;
    FakeSheetScope sheets;
};

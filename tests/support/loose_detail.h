// Details for records that tests make outside any sketch, where no store
// cuts one beside the record.
#pragma once

#include <deque>

#include "core/model/object.h"

// A zeroed detail that lives until the program ends.
inline ObjectDetail* LooseDetail()
{
    static std::deque<ObjectDetail> details;
    return &details.emplace_back();
}

// A zeroed record outside any sketch, with a detail of its own.
inline SketchObject LooseObject()
{
    SketchObject object{};
    object.detail = LooseDetail();
    return object;
}

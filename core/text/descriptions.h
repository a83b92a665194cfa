// Description sentences: every object explains itself in one sentence of the
// description list ("^A is the midpoint of ^B.^#"), followed, when it does not
// exist, by a clause of the absence-reason list. Sentences are expanded by
// TextExpandCaret with DescExpandEscape as its callback; the script view's
// step templates use the same escapes and the same choice of entry.
//
// Escapes: ^A ^a the object's kind name and label, or label; other capitals
// and small letters parent n (from B, b); ^0..^9 numbers of the parameter
// block; ^# the absence clause; ^X ^x vertex and parent counts; ^Y the
// parents' common kind; ^I ^i ^W ^w name lists; ^Z ^z the expression and its
// variable; ^: ^; an iteration rule's map count and depth. Anything else, and
// a parent or a value that is not there, expands to nothing.
#pragma once

#include <cstddef>
#include <cstdint>

struct SketchObject;

struct DescContext {
    SketchObject* object;
    int32_t piSymbol;  // write multiples of pi with the symbol text
};

// One escape expands into at most this many bytes (^Z excepted).
inline constexpr size_t kDescWorkSize = 256;

// The object's sentence as a new MemFree block, or null when memory is short.
char* DescObjectSentence(SketchObject* object, int32_t piSymbol);
// The entry of the list expanded for the object; null when memory is short.
// The block is taken without releasing the memory reserves.
char* DescBuildSentence(SketchObject* object, int32_t piSymbol, uint16_t list, uint16_t entry);
// The entry that describes the object; the script flag picks the script
// view's own entries.
int32_t DescSentenceIndex(SketchObject* object, int32_t script);
// The expander of TextExpandCaret; context is a DescContext. Answers the
// escape's length; with output, writes its first min(length, n) bytes.
size_t DescExpandEscape(char code, void* context, size_t n, char* output);

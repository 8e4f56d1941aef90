#pragma once

// General categories of single scalars, kept apart from the main Unicode
// header, which most of the code base includes. Implemented with it.
namespace vexmoor::unicode {

// General category L: a letter of any script.
bool isLetter(char32_t scalar);
// General category M: a combining mark (non-spacing, spacing or enclosing).
bool isMark(char32_t scalar);

}  // namespace vexmoor::unicode

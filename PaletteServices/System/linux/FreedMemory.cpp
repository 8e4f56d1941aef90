#include "PaletteServices/System/FreedMemory.hpp"

#include <malloc.h>

namespace vexmoor {

// Unlike the automatic trim, which only shrinks the top of the main heap,
// this releases the free pages inside every arena, the worker threads'
// included.
void returnFreedMemory() { ::malloc_trim(0); }

}  // namespace vexmoor

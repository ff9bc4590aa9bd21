// Numbers as the user reads them, for the writers inside the library.
#pragma once

#include <cstddef>
#include <cstdint>

namespace utilkit {

// DoubleToStr that also returns the length of the text it wrote.
size_t FormatDecimal(char16_t* destination, uint32_t capacity, double value, int32_t decimals);

} // namespace utilkit

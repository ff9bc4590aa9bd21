// The two rules of the ".sm1" writer that turn values into what the file
// holds, open to tests.
#pragma once

#include <string>
#include <string_view>

namespace utilkit {

// The variable name of a column heading: each of the characters
// space # ( ) * + , - / : ; < = > ^ replaced by "_".
std::string StatmoraVariableName(std::string_view heading);

// The number of decimals a real cell tells the reading program to show:
// those up to the value's last non-zero decimal (at most 13, a fraction
// within 1e-10 of a whole number ending the count), and no more than leave
// 14 significant digits for values of 10 or more.
int StatmoraDecimals(double value);

} // namespace utilkit

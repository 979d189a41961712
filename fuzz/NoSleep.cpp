// The programs that link this do not pause (the fuzz programs, the fault sweep, the low-level
// end-to-end tests): the driver's pauses give a real instrument time, and the simulated one needs
// none. Linked as an object of each program, this definition comes before the utility library's,
// whose object is then not taken.
#include "Utilities/Tools/Sleep.h"

namespace Ostrel::Utilities::Tools {

void Sleep(uint32_t /*xMilliseconds*/) { }

} // namespace Ostrel::Utilities::Tools

/*
 * Builds the program from the fixture's parts and runs its form load before handing it back.
 */
#include "support/ProgramFixture.h"

namespace hdv::test {

Vistrel& ProgramFixture::start() {
    program = std::make_unique<Vistrel>(ProgramServices{time, time, pump, store, port, ask, ask}, options);
    program->Form_Load();
    return *program;
}

} // namespace hdv::test

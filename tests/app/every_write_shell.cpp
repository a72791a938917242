// The shell's own writes in the table of every write: the sign-in card's code exchange, the
// sign-out and the seeding of the account's accent with this computer's. (The section column's rename and remove of an agent
// conversation are the agent's operations, in the agent's rows.) That no screen builds a write of
// its own is checked over all of the client's sources in every_write_test.cpp.
#include "every_write.h"


// A namespace of its own: the table's files are compiled in one batch.
namespace every_write_shell {
namespace {

const PlazaWriteRows rows{
    PlazaWriteRow::harmless("NativeAuth::exchangeCode",
                            "the service exchanges a sign-in code once, right or wrong: a second exchange of it is refused"),
    PlazaWriteRow::harmless("PlazaAPI::logout",
                            "it ends the session: a second sign-out finds none, and the session ends on this computer "
                            "whatever the service answered"),
    PlazaWriteRow::harmless("setAccent",
                            "it sets the account's accent to the colour sent; the shell's seed asks only-if-unset, so "
                            "the service keeps an accent already set"),
};

}  // namespace
}  // namespace every_write_shell

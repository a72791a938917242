/*
 * Records each call before giving the answer the test chose, and turns a delivered address into
 * the signal a second launch would cause.
 */
#include "platform/fakes.h"

bool FakeUrlOpener::open(const QUrl& url) {
    opened.append(url);
    return result;
}

bool FakeAutostart::setEnabled(bool value) {
    ++changes;
    if (!failWith.isEmpty()) {
        error = failWith;
        return false;
    }
    // A success wipes the text an earlier failure left.
    error.clear();
    enabled = value;
    return true;
}

bool FakeSingleInstance::handOff(const QString& address) {
    handedOff.append(address);
    return handOffResult;
}

void FakeSingleInstance::deliver(const QString& address) {
    if (address.isEmpty())
        emit activationRequested();
    else
        emit addressReceived(address);
}

#pragma once

#include <QWidget>

#include <functional>

// Acts on the next modal window the code under test opens, so that exec()
// never blocks a test: call before the code that opens it.
namespace ModalDriver {

// Runs action on the first modal widget that appears within timeoutMs.
void onNextModal(std::function<void(QWidget *)> action, int timeoutMs = 5000);

// Drops every action still waiting for its modal window, so that one left
// over by a command that opened none never acts on a later test's window.
void cancelPending();

} // namespace ModalDriver

#pragma once

#include "Vexmoor/App/AboutCredits.hpp"

class QDialog;

namespace vexmoor {

// The small about window: icon, name, build, and the credits when there
// are any. Made anew each time; it deletes itself when closed.
QDialog* showAboutDialog(const AboutContent& content);

}  // namespace vexmoor

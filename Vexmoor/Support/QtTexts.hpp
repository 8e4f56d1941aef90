#pragma once

#include <QTranslator>

#include <span>

// Qt's own words in the app's windows: the standard buttons of questions
// and button rows (Cancel, Close, Yes...), the context menus of text fields
// and selectable texts, and the file chooser. Qt asks the application's
// translators for them; this one answers from the interface's
// translations, so the app's one translation file says them too and no
// translation package of Qt is needed.
namespace vexmoor::QtTexts {

// The source texts answered, as Qt asks for them (with their "&" mnemonics).
std::span<const char* const> texts();

// Answers the texts above in the language `L` shows, for Qt's own classes
// only: key names (Qt's "QShortcut" texts) stay as the app writes keys.
class Translator final : public QTranslator {
public:
    using QTranslator::QTranslator;
    QString translate(const char* context, const char* sourceText, const char* disambiguation, int n) const override;
    bool isEmpty() const override { return false; }
};

// Installs one translator for the application (once, however often it is
// called). Call after the application object exists and before a window
// with Qt's own words is built: buttons take their text when they are made.
void install();

}  // namespace vexmoor::QtTexts

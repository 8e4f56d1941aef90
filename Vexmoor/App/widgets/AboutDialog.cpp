/*
 * Builds the about window in code each time it is asked for: an optional tinted symbol, the name,
 * a dimmed version line, a read-only scrolling credits view when credits exist, and a Close
 * button. The dialog has no parent and deletes itself when closed, so the returned pointer is
 * valid only until the user closes it. The layouts reparent every child widget to the dialog.
 */
#include "Vexmoor/App/widgets/AboutDialog.hpp"

#include "PaletteCore/Support/Localization.hpp"
#include "Vexmoor/Support/widgets/AppStyle.hpp"
#include "Vexmoor/Support/widgets/SymbolImages.hpp"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace vexmoor {

namespace {

constexpr double aboutIconPointSize = 64;
constexpr double creditsSentenceSize = 11;
constexpr double creditsNoticesSize = 10;

QLabel* aboutLabel(const std::string& text, const QFont& font) {
    auto* label = new QLabel(QString::fromStdString(text));
    // Plain text, so a name or version containing angle brackets is never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignHCenter);
    label->setFont(font);
    return label;
}

// The sentence in the body font and the label colour, then the notices in a
// small fixed-width font and the secondary colour, scrolling when long.
QTextEdit* aboutCredits(const AboutCreditsText& credits, QWidget& dialog) {
    // Colours are resolved once, for the appearance the dialog has while the view is built.
    const Appearance appearance = AppStyle::appearance(dialog);
    auto* view = new QTextEdit;
    view->setReadOnly(true);
    view->setFrameShape(QFrame::NoFrame);
    // Lets the dialog's background show through the text area.
    view->viewport()->setAutoFillBackground(false);
    view->setMinimumSize(440, 220);
    QTextCursor cursor(view->document());
    QTextCharFormat sentence;
    sentence.setFont(AppStyle::font(creditsSentenceSize, FontWeight::regular));
    sentence.setForeground(AppStyle::color(AppColor::label, appearance));
    cursor.insertText(QString::fromStdString(credits.sentence) + "\n\n", sentence);
    QTextCharFormat notices;
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The notices size is set in pixels, while the sentence size goes through AppStyle::font.
    fixed.setPixelSize(static_cast<int>(creditsNoticesSize));
    notices.setFont(fixed);
    notices.setForeground(AppStyle::color(AppColor::secondaryLabel, appearance));
    cursor.insertText(QString::fromStdString(credits.notices), notices);
    // Inserting leaves the cursor at the end, which would scroll to the end of the notices; moving
    // it back shows the top.
    view->moveCursor(QTextCursor::Start);
    return view;
}

}  // namespace

QDialog* showAboutDialog(const AboutContent& content) {
    auto* dialog = new QDialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QString::fromStdString(L("About Vexmoor")));
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->setSpacing(6);

    // When the symbol has no image, the window simply has no icon.
    if (const auto mask = SymbolImages::image("command.square", aboutIconPointSize, FontWeight::regular)) {
        QPixmap pixmap = QPixmap::fromImage(SymbolImages::tinted(*mask, dialog->palette().color(QPalette::WindowText)));
        // The image counts as drawn at twice the display density, so it shows at half its pixel
        // size.
        pixmap.setDevicePixelRatio(2);
        auto* icon = new QLabel;
        icon->setPixmap(pixmap);
        icon->setAlignment(Qt::AlignHCenter);
        layout->addWidget(icon);
    }
    layout->addWidget(aboutLabel(content.name, AppStyle::font(17, FontWeight::bold)));
    auto* version = aboutLabel(content.versionLine(), AppStyle::font(11, FontWeight::regular));
    QPalette dimmed = version->palette();
    dimmed.setColor(QPalette::WindowText, AppStyle::color(AppColor::secondaryLabel, AppStyle::appearance(*dialog)));
    version->setPalette(dimmed);
    layout->addWidget(version);
    if (content.credits) {
        layout->addSpacing(10);
        // Stretch factor 1 gives the credits any extra height when the dialog is resized.
        layout->addWidget(aboutCredits(*content.credits, *dialog), 1);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    // Close emits rejected, which closes the dialog, and WA_DeleteOnClose then deletes it.
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::close);
    layout->addWidget(buttons);
    dialog->show();
    dialog->raise();
    return dialog;
}

}  // namespace vexmoor

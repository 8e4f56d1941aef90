#include "Vexmoor/App/widgets/AboutDialog.hpp"

#include "PaletteCore/Support/Localization.hpp"
#include "Vexmoor/Support/widgets/AppStyle.hpp"
#include "Vexmoor/Support/widgets/SymbolImages.hpp"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vexmoor {

namespace {

constexpr double aboutIconPointSize = 64;

QLabel* aboutLabel(const std::string& text, const QFont& font) {
    auto* label = new QLabel(QString::fromStdString(text));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignHCenter);
    label->setFont(font);
    return label;
}

}  // namespace

QDialog* showAboutDialog(const AboutContent& content) {
    auto* dialog = new QDialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QString::fromStdString(L("About Vexmoor")));
    auto* layout = new QVBoxLayout(dialog);

    if (const auto mask = SymbolImages::image("command.square", aboutIconPointSize, FontWeight::regular)) {
        QPixmap pixmap = QPixmap::fromImage(SymbolImages::tinted(*mask, dialog->palette().color(QPalette::WindowText)));
        pixmap.setDevicePixelRatio(2);
        auto* icon = new QLabel;
        icon->setPixmap(pixmap);
        icon->setAlignment(Qt::AlignHCenter);
        layout->addWidget(icon);
    }
    layout->addWidget(aboutLabel(content.name, AppStyle::font(17, FontWeight::bold)));
    layout->addWidget(aboutLabel(content.versionLine(), AppStyle::font(11, FontWeight::regular)));
    if (content.credits) {
        auto* credits = new QPlainTextEdit(QString::fromStdString(*content.credits));
        credits->setReadOnly(true);
        credits->setMinimumSize(420, 200);
        layout->addWidget(credits);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::close);
    layout->addWidget(buttons);
    dialog->show();
    dialog->raise();
    return dialog;
}

}  // namespace vexmoor

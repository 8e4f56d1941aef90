/*
 * Builds the support tab as a scroll area over a centred column: a heart badge, a heading, a
 * fixed-width paragraph, a donate button, a card with a share button, and a line of thanks. Every
 * colour is read once, from the appearance at construction, so a palette change shows only when
 * the root view builds the tab again. The donate button and the email action open addresses
 * through the model's system, and the copy action writes the page's address to the clipboard.
 * Beyond the model, the page and the widget pointers it hands out, the tab keeps nothing.
 */
#include "Vexmoor/Settings/widgets/SupportTab.hpp"

#include "PaletteCore/Support/Localization.hpp"
#include "Vexmoor/Settings/SettingsModel.hpp"
#include "Vexmoor/Support/widgets/SymbolImages.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace vexmoor {
namespace {

// An unknown symbol gives a null image; SymbolBadge then paints its circle alone.
QImage symbolImage(const char* name, double size, const QColor& color, FontWeight weight = FontWeight::regular) {
    const auto mask = SymbolImages::image(name, size, weight);
    return mask ? SymbolImages::tinted(*mask, color) : QImage();
}

// A symbol centred in a filled circle.
class SymbolBadge final : public QWidget {
public:
    // The widget is a fixed square of the diameter, so drawEllipse over rect() draws a circle.
    SymbolBadge(int diameter, QImage symbol, QColor fill, QWidget* parent)
        : QWidget(parent), symbol_(std::move(symbol)), fill_(std::move(fill)) {
        setFixedSize(diameter, diameter);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill_);
        painter.drawEllipse(rect());
        // The filled circle is drawn even when there is no symbol.
        if (symbol_.isNull()) return;
        // Worked example: a 28-point symbol whose mask is 56 pixels across is drawn 28 pixels
        // across.
        const QSizeF size = QSizeF(symbol_.size()) / 2;  // the masks are drawn at twice the point size
        // Centres the symbol: for a 64-wide badge and a 28-wide symbol, x = (64 − 28) / 2 = 18.
        painter.drawImage(QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size),
                          symbol_);
    }

private:
    QImage symbol_;
    QColor fill_;
};

// The recommendation card's outline: a hairline rounded rectangle.
class CardFrame final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(AppStyle::color(AppColor::separator, AppStyle::appearance(*this)), 1));
        painter.setBrush(Qt::NoBrush);
        // Moving the edges in by half a pixel puts the 1-pixel pen on whole pixels inside the
        // widget, so no side of the outline is clipped.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
};

QLabel* textLabel(const std::string& text, double size, FontWeight weight, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(QString::fromStdString(text), parent);
    // Plain text, so a translated string is never read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(AppStyle::font(size, weight));
    QPalette palette = label->palette();
    // A QLabel draws its text in the WindowText colour of its palette.
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

QString capsuleStyle(const QColor& fill, const QColor& text, const QColor& border, int radius, int padding) {
    // A zero-width menu indicator hides the arrow Qt draws on a button with a menu, which the
    // share button has.
    return QString("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: %4px; "
                   "padding: %5px %6px; } QPushButton::menu-indicator { width: 0; }")
        .arg(fill.name(QColor::HexArgb), text.name(QColor::HexArgb), border.name(QColor::HexArgb))
        .arg(radius)
        .arg(padding / 2)
        .arg(padding * 2);
}

}  // namespace

SupportTab::SupportTab(std::shared_ptr<SettingsModel> model, SupportPage page, QWidget* parent)
    : QScrollArea(parent), model_(std::move(model)), page_(std::move(page)) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    setWidget(content);
    viewport()->setAutoFillBackground(false);
    const Appearance appearance = AppStyle::appearance(*this);
    const QColor label = AppStyle::color(AppColor::label, appearance);
    const QColor secondary = AppStyle::color(AppColor::secondaryLabel, appearance);
    const QColor accent = AppStyle::color(AppColor::accent, appearance);
    const QColor orange = AppStyle::color(AppColor::orange, appearance);

    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(14);

    // The heart takes the window's background colour, so it looks cut out of the accent circle.
    const QColor background = palette().color(QPalette::Window);
    column->addWidget(new SymbolBadge(64, symbolImage("heart.fill", 28, background), accent, content), 0,
                      Qt::AlignHCenter);

    auto* heading = textLabel(L("Help Vexmoor keep growing"), 22, FontWeight::semibold, label, content);
    heading->setAlignment(Qt::AlignHCenter);
    column->addWidget(heading);

    auto* paragraph = textLabel(L("Vexmoor is free and works on your Mac, without ads or tracking. If it saves you "
                                  "time in Cubase, you can support its development with whatever amount you like."),
                                13, FontWeight::regular, secondary, content);
    paragraph->setAlignment(Qt::AlignHCenter);
    // The content column is never narrower than these two widths.
    paragraph->setFixedWidth(400);
    // A centred label takes its hint's height, not the wrapped text's.
    paragraph->setMinimumHeight(paragraph->heightForWidth(400));
    column->addWidget(paragraph, 0, Qt::AlignHCenter);

    donate_ = new QPushButton(QString::fromStdString(L("Support with PayPal")), content);
    donate_->setFont(AppStyle::font(15, FontWeight::semibold));
    // A radius of 19 on a button at least 38 high gives it fully round ends.
    donate_->setStyleSheet(capsuleStyle(accent, AppStyle::color(AppColor::white, appearance), accent, 19, 16));
    donate_->setMinimumHeight(38);
    donate_->setCursor(Qt::PointingHandCursor);
    QObject::connect(donate_, &QPushButton::clicked, this,
                     [this] { model_->system().openURL(page_.supportSection); });
    column->addWidget(donate_, 0, Qt::AlignHCenter);

    auto* card = new CardFrame(content);
    card->setFixedWidth(440);
    auto* cardRow = new QHBoxLayout(card);
    cardRow->setContentsMargins(14, 14, 14, 14);
    cardRow->setSpacing(12);
    QColor wash = orange;
    // The orange at 15% opacity fills the small badge, under a symbol drawn in full orange.
    wash.setAlphaF(0.15f);
    // Top alignment keeps the badge level with the first line when the text wraps to more lines.
    cardRow->addWidget(new SymbolBadge(32, symbolImage("square.and.arrow.up", 14, orange), wash, card), 0,
                       Qt::AlignTop);
    auto* cardColumn = new QVBoxLayout;
    cardColumn->setSpacing(10);
    auto* recommend = textLabel(
        L("Nothing is ever expected in return. Recommending it to other Cubase users helps a lot too."), 13,
        FontWeight::regular, label, card);
    cardColumn->addWidget(recommend);

    share_ = new QPushButton(QString::fromStdString(L("Share Vexmoor…")), card);
    share_->setFont(AppStyle::font(13, FontWeight::regular));
    share_->setIcon(QIcon(QPixmap::fromImage(symbolImage("square.and.arrow.up", 12, label))));
    // A transparent fill with a separator-coloured border makes this a lighter capsule than the
    // donate button.
    share_->setStyleSheet(capsuleStyle(Qt::transparent, label, AppStyle::color(AppColor::separator, appearance), 12, 8));
    // No system share sheet here: the page's address goes to the clipboard
    // or into a new mail, with the product's name as the subject.
    shareMenu_ = new QMenu(share_);
    shareMenu_->addAction(QString::fromStdString(L("Copy Link")), this, [this] {
        QGuiApplication::clipboard()->setText(QString::fromStdString(page_.url));
    });
    shareMenu_->addAction(QString::fromStdString(L("Send by Email…")), this,
                          [this] { model_->system().openURL(page_.emailLink()); });
    // With a menu set, pressing the button opens the menu.
    share_->setMenu(shareMenu_);
    cardColumn->addWidget(share_, 0, Qt::AlignLeft);
    cardRow->addLayout(cardColumn, 1);
    column->addWidget(card, 0, Qt::AlignHCenter);

    auto* thanks = textLabel(L("Thanks for using Vexmoor."), 11, FontWeight::regular, secondary, content);
    thanks->setAlignment(Qt::AlignHCenter);
    column->addWidget(thanks);
    // The stretch holds the content at the top when the viewport is taller than the column.
    column->addStretch(1);
}

}  // namespace vexmoor

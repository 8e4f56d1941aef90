#include "Vexmoor/Support/widgets/AppStyle.hpp"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleOption>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace vexmoor {

namespace {

// Room on each side of a push button's text: the desktop's styles leave a
// few pixels, which reads cramped beside buttons kept at their minimum width.
constexpr int pushButtonPadding = 12;

// The appearance a palette shows, from its window colour.
Appearance shownBy(const QPalette& palette) {
    return palette.color(QPalette::Window).lightness() < 128 ? Appearance::dark : Appearance::light;
}

class AppProxyStyle final : public QProxyStyle {
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element == PE_IndicatorCheckBox) {
            drawCheckBox(*option, *painter);
            return;
        }
        if (element == PE_IndicatorRadioButton) {
            drawRadioButton(*option, *painter);
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    // The scroll bar's handle is drawn here over the desktop style's groove
    // and arrows: some styles fill it with the button colour, which on a
    // light window is lighter than the groove, so the groove reads as the
    // handle.
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override {
        const auto* bar = control == CC_ScrollBar ? qstyleoption_cast<const QStyleOptionSlider*>(option) : nullptr;
        if (!bar) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        QStyleOptionSlider rest(*bar);
        rest.subControls &= ~SC_ScrollBarSlider;
        QProxyStyle::drawComplexControl(control, &rest, painter, widget);
        if (bar->subControls & SC_ScrollBarSlider)
            drawScrollBarHandle(*bar, subControlRect(CC_ScrollBar, bar, SC_ScrollBarSlider, widget), *painter);
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                           const QWidget* widget) const override {
        QSize size = QProxyStyle::sizeFromContents(type, option, contents, widget);
        const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
        if (type == CT_PushButton && button && !button->text.isEmpty())
            size.setWidth(std::max(size.width(), contents.width() + 2 * pushButtonPadding));
        return size;
    }

private:
    static bool isDark(const QStyleOption& option) { return shownBy(option.palette) == Appearance::dark; }

    // The square of a check box or radio button, centred in the option's
    // height, with the painter saved and set up for it: antialiased, faded
    // when disabled, and filled with the accent colour when on, else with
    // the base colour inside an outline that keeps its contrast on a dark
    // window. The caller restores the painter.
    static QRectF beginIndicator(const QStyleOption& option, bool on, QPainter& painter) {
        const int side = std::min(option.rect.width(), option.rect.height()) - 1;
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        if (!(option.state & State_Enabled)) painter.setOpacity(0.45);
        if (on) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(option.palette.color(QPalette::Highlight));
        } else {
            painter.setPen(QPen(isDark(option) ? QColor(255, 255, 255, 120) : QColor(0, 0, 0, 90), 1));
            painter.setBrush(option.palette.color(QPalette::Base));
        }
        return {option.rect.x() + 0.5, option.rect.y() + (option.rect.height() - side) / 2.0 + 0.5,
                static_cast<double>(side), static_cast<double>(side)};
    }

    // A rounded bar in the text colour, thinned across the groove: darker
    // than a light groove, lighter than a dark one, stronger under the
    // pointer and while dragged.
    static void drawScrollBarHandle(const QStyleOptionSlider& bar, const QRect& handle, QPainter& painter) {
        if (handle.isEmpty()) return;
        const bool horizontal = bar.orientation == Qt::Horizontal;
        const bool active = bar.activeSubControls & SC_ScrollBarSlider;
        const bool dragged = active && (bar.state & State_Sunken);
        const bool hovered = active && (bar.state & State_MouseOver);
        const int across = horizontal ? handle.height() : handle.width();
        const int inset = std::max(2, across / 4);
        const QRectF shape = QRectF(handle).adjusted(horizontal ? 1 : inset, horizontal ? inset : 1,
                                                     horizontal ? -1 : -inset, horizontal ? -inset : -1);
        QColor ink = isDark(bar) ? QColor(255, 255, 255) : QColor(0, 0, 0);
        ink.setAlphaF(!(bar.state & State_Enabled) ? 0.15f : dragged ? 0.65f : hovered ? 0.55f : 0.45f);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        const double radius = std::min(shape.width(), shape.height()) / 2;
        painter.drawRoundedRect(shape, radius, radius);
        painter.restore();
    }

    // A ring, filled with the accent colour round a white dot when chosen.
    static void drawRadioButton(const QStyleOption& option, QPainter& painter) {
        const bool on = option.state & State_On;
        const QRectF ring = beginIndicator(option, on, painter);
        painter.drawEllipse(ring);
        if (on) {
            painter.setBrush(QColor(255, 255, 255));
            const double dot = ring.width() * 0.36;
            painter.drawEllipse(QRectF(ring.center().x() - dot / 2, ring.center().y() - dot / 2, dot, dot));
        }
        painter.restore();
    }

    // A rounded box with a white tick when checked, a dash when partly.
    static void drawCheckBox(const QStyleOption& option, QPainter& painter) {
        const Appearance appearance = isDark(option) ? Appearance::dark : Appearance::light;
        const bool on = option.state & (State_On | State_NoChange);
        const QRectF box = beginIndicator(option, on, painter);
        const double side = box.width();
        painter.drawRoundedRect(box, 3, 3);
        if (on) {
            QPen tick(AppStyle::color(AppColor::white, appearance), std::max(1.5, side / 8.0), Qt::SolidLine,
                      Qt::RoundCap, Qt::RoundJoin);
            painter.setPen(tick);
            painter.setBrush(Qt::NoBrush);
            QPainterPath mark;
            if (option.state & State_NoChange) {
                mark.moveTo(box.left() + side * 0.25, box.center().y());
                mark.lineTo(box.right() - side * 0.25, box.center().y());
            } else {
                mark.moveTo(box.left() + side * 0.24, box.top() + side * 0.52);
                mark.lineTo(box.left() + side * 0.42, box.top() + side * 0.70);
                mark.lineTo(box.left() + side * 0.76, box.top() + side * 0.32);
            }
            painter.drawPath(mark);
        }
        painter.restore();
    }
};

}  // namespace

Appearance AppStyle::appearance(const QWidget& widget) {
    return shownBy(widget.palette());
}

namespace {
constexpr const char* appStyleChosenProperty = "vexmoorAppearance";
}

void AppStyle::choose(QWidget& window, std::optional<Appearance> appearance) {
    if (chosenAppearance(window) == appearance) return;
    if (!appearance) {
        window.setProperty(appStyleChosenProperty, QVariant());
        window.setPalette(QPalette());
        return;
    }
    const bool dark = *appearance == Appearance::dark;
    window.setProperty(appStyleChosenProperty, dark ? 2 : 1);
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Window, windowColor(*appearance));
    palette.setColor(QPalette::WindowText, color(AppColor::label, *appearance));
    palette.setColor(QPalette::ButtonText, color(AppColor::label, *appearance));
    palette.setColor(QPalette::Button, dark ? QColor(80, 80, 84) : QColor(252, 252, 252));
    window.setPalette(palette);
}

void AppStyle::readDisabledText(QWidget& widget) {
    QPalette palette = QApplication::palette(&widget);
    const QColor text = color(AppColor::secondaryLabel, shownBy(palette));
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, text);
    if (palette != widget.palette()) widget.setPalette(palette);
}

std::optional<Appearance> AppStyle::chosenAppearance(const QWidget& window) {
    const QVariant chosen = window.property(appStyleChosenProperty);
    if (!chosen.isValid()) return std::nullopt;
    return chosen.toInt() == 2 ? Appearance::dark : Appearance::light;
}

// Text reads at 4.5:1 or more (WCAG's body text) wherever it is drawn: on
// the windows, lists and bars of either appearance, on the palette's
// translucent panel over a black or a white desktop, on its selected row and
// on the chips. The darkest ground of a light appearance is the palette's
// selected row, the lightest of a dark one its panel over a white desktop;
// the hues are the usual ones, darkened for light grounds and lightened for
// dark ones. Tertiary text stays a step lighter than secondary text.
QColor AppStyle::color(AppColor color, Appearance appearance) {
    const bool dark = appearance == Appearance::dark;
    const int ink = dark ? 255 : 0;
    switch (color) {
        case AppColor::label: return QColor(ink, ink, ink, 217);
        case AppColor::secondaryLabel: return QColor(ink, ink, ink, dark ? 160 : 165);
        case AppColor::tertiaryLabel: return QColor(ink, ink, ink, dark ? 138 : 150);
        case AppColor::quaternaryLabel: return QColor(ink, ink, ink, dark ? 26 : 25);
        case AppColor::separator: return QColor(ink, ink, ink, 26);
        case AppColor::disabledControl: return QColor(ink, ink, ink, dark ? 64 : 66);
        case AppColor::red: return dark ? QColor(255, 111, 102) : QColor(191, 44, 36);
        case AppColor::redFill: return dark ? QColor(215, 58, 49) : QColor(191, 44, 36);
        case AppColor::yellow: return dark ? QColor(255, 214, 10) : QColor(255, 204, 0);
        case AppColor::orange: return dark ? QColor(255, 159, 10) : QColor(146, 56, 0);
        case AppColor::green: return dark ? QColor(50, 215, 75) : QColor(40, 205, 65);
        case AppColor::accent: return dark ? QColor(7, 95, 184) : QColor(0, 92, 193);
        case AppColor::accentText: return dark ? QColor(97, 176, 255) : QColor(0, 81, 170);
        case AppColor::white: return QColor(255, 255, 255);
    }
    return QColor(ink, ink, ink);
}

QColor AppStyle::windowColor(Appearance appearance) {
    return appearance == Appearance::dark ? QColor(40, 40, 42) : QColor(246, 246, 246);
}

void AppStyle::install() { QApplication::setStyle(new AppProxyStyle); }

QFont AppStyle::font(double size, FontWeight weight) {
    QFont font = QApplication::font();
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    switch (weight) {
        case FontWeight::regular: font.setWeight(QFont::Normal); break;
        case FontWeight::medium: font.setWeight(QFont::Medium); break;
        case FontWeight::semibold: font.setWeight(QFont::DemiBold); break;
        case FontWeight::bold: font.setWeight(QFont::Bold); break;
    }
    return font;
}

}  // namespace vexmoor

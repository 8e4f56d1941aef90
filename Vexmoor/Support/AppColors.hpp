#pragma once

// The app's colour and weight names, without Qt: the logic chooses them and
// the widgets resolve them (AppStyle) for the appearance they are drawn in.
namespace vexmoor {

enum class Appearance { light, dark };

// The app's own dynamic colours: each has one value per appearance. Every
// colour text is drawn in reads at 4.5:1 or more on each ground the views
// draw it on, in both appearances; quaternaryLabel, separator,
// disabledControl, yellow and green only mark or fill, and carry no text
// that has something to say.
enum class AppColor {
    label,
    secondaryLabel,
    tertiaryLabel,
    quaternaryLabel,
    separator,
    disabledControl,  // a disabled control's symbol: faint, it offers nothing
    red,
    redFill,  // under white text: deeper than the dark appearance's red text
    yellow,
    orange,
    green,
    accent,      // fills and selections, white text on them included
    accentText,  // text, and symbols on the app's grounds, in the accent's hue
    white,       // the same in both appearances
};

enum class FontWeight { regular, medium, semibold, bold };

}  // namespace vexmoor

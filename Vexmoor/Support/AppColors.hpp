#pragma once

// The app's colour and weight names, without Qt: the logic chooses them and
// the widgets resolve them (AppStyle) for the appearance they are drawn in.
namespace vexmoor {

enum class Appearance { light, dark };

// The app's own dynamic colours: each has one value per appearance.
enum class AppColor {
    label,
    secondaryLabel,
    tertiaryLabel,
    quaternaryLabel,
    separator,
    red,
    yellow,
    orange,
    green,
    accent,
    white,  // the same in both appearances
};

enum class FontWeight { regular, medium, semibold, bold };

}  // namespace vexmoor

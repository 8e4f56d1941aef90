#pragma once

#include "PaletteCore/Support/EnumNames.hpp"

namespace vexmoor {

// How far the app is from running commands in Cubase. Ordered as declared:
// cubaseNotRunning is the least state, connected the greatest.
enum class ConnectionState {
    cubaseNotRunning,
    multipleInstances,
    scriptNotInstalled,
    waitingForScript,
    scriptOutdated,
    notResponding,
    connected,
};

template <>
struct EnumTraits<ConnectionState> {
    static constexpr std::string_view typeName = "ConnectionState";
    static constexpr EnumCase<ConnectionState> cases[] = {
        {ConnectionState::cubaseNotRunning, "cubaseNotRunning"},
        {ConnectionState::multipleInstances, "multipleInstances"},
        {ConnectionState::scriptNotInstalled, "scriptNotInstalled"},
        {ConnectionState::waitingForScript, "waitingForScript"},
        {ConnectionState::scriptOutdated, "scriptOutdated"},
        {ConnectionState::notResponding, "notResponding"},
        {ConnectionState::connected, "connected"},
    };
};

// `unsupported`: the desktop has no Accessibility interface to other
// applications at all (Linux), so there is nothing to grant.
enum class AccessibilityStatus { granted, notGranted, revoked, unsupported };

template <>
struct EnumTraits<AccessibilityStatus> {
    static constexpr std::string_view typeName = "AccessibilityStatus";
    static constexpr EnumCase<AccessibilityStatus> cases[] = {
        {AccessibilityStatus::granted, "granted"},
        {AccessibilityStatus::notGranted, "notGranted"},
        {AccessibilityStatus::revoked, "revoked"},
        {AccessibilityStatus::unsupported, "unsupported"},
    };
};

enum class LaunchAtLoginStatus { enabled, requiresApproval, disabled, notInstalled };

template <>
struct EnumTraits<LaunchAtLoginStatus> {
    static constexpr std::string_view typeName = "LaunchAtLoginStatus";
    static constexpr EnumCase<LaunchAtLoginStatus> cases[] = {
        {LaunchAtLoginStatus::enabled, "enabled"},
        {LaunchAtLoginStatus::requiresApproval, "requiresApproval"},
        {LaunchAtLoginStatus::disabled, "disabled"},
        {LaunchAtLoginStatus::notInstalled, "notInstalled"},
    };
};

}  // namespace vexmoor

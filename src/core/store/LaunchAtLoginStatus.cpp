/*
 * Maps the platform's login-item state to the status value, with current() going through from() to
 * fromState(), so the mapping lives in one place.
 */
#include "core/store/LaunchAtLoginStatus.h"

#include "core/platform/LoginItem.h"

namespace gantrix {

LaunchAtLoginStatus LaunchAtLoginStatus::fromState(platform::LoginItemState state)
{
    switch (state) {
    case platform::LoginItemState::Enabled:
        return enabled();
    case platform::LoginItemState::RequiresApproval:
        return requiresApproval();
    case platform::LoginItemState::NotFound:
        return unavailable(notFoundMessage());
    // Shares the return after the switch, which also covers a value outside the listed states.
    case platform::LoginItemState::Disabled:
        break;
    }
    return disabled();
}

LaunchAtLoginStatus LaunchAtLoginStatus::from(const platform::LoginItem &item)
{
    return fromState(item.status());
}

LaunchAtLoginStatus LaunchAtLoginStatus::current()
{
    return from(platform::LoginItem());
}

} // namespace gantrix

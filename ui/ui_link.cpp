// Links from the state machine to the modules it routes to.
#include "ui/ui_link.h"

UiLinks ui_links{};

void ui_links_clear()
{
    ui_links = UiLinks{};
}

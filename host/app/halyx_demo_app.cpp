#include "host/app/halyx_demo_app.h"

#include "host/app/halyx_demo_dlg.h"

bool CHalyxDemoApp::InitInstance()
{
    CHalyxDemoDlg dlg;
    dlg.DoModal();
    return false;
}

// The about box.
#pragma once
#include "host/platform/widgets.h"

class CAboutDlg : public PltDialog {
public:
    explicit CAboutDlg(QWidget* parent = nullptr);

protected:
    bool OnNotify(int id, PltNotify code, int delta) override;
};

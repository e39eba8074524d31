// The application object: runs the main window modally and ends with it.
#pragma once

class CHalyxDemoApp {
public:
    // Returns false: the program ends when the window closes.
    bool InitInstance();
};

#pragma once

#include "dev/DevClient.h"

class Pane;

// A pane tree that shows what the 2-D path draws: nested panes, frames, text in the three faces
// with every alignment and a shadow, and buttons that answer hover and clicks.
void BuildPaneDemo(Pane* root);

class PaneDemoClient : public DevClient {
  public:
    using DevClient::DevClient;
    void OnDisplayReady() override;
};

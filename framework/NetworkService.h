#pragma once
// The network link's share of the main loop. The link fills it in when a session opens: its step
// runs at the start of every event step, and its close when the Application ends.
struct NetworkService {
    void (*step)() = nullptr;
    void (*close)() = nullptr;
};

extern NetworkService gNetworkService;

#pragma once

// Connection state of the log transport's protocol thread.
enum class TZMQState : int {
    Idle = 0,
    Bind = 1,  // never entered by a client
    Connect = 2,
    Connected = 3,
    Disconnect = 4,
    Disconnected = 5,
    Shutdown = 6,
};

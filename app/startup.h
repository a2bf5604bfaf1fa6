#pragma once

class Node;

// The program's start-up once the engine is up: the configuration and the
// start-up form (with the login), then the Main Menu in the first window.
// Answers the object that becomes current.
Node* startprogram();

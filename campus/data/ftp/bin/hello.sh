#!/bin/sh
# Greets whoever runs it; a small example of a shell script.
echo "Hello from Morlo College, $(whoami)."

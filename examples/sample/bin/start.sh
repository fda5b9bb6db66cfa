#!/bin/sh
# Starts the sample application.
echo "sample: started with $(cat config/settings.ini | wc -l) lines of settings"

#!/usr/bin/env bash
# Gives the editor something to open on its first run: the sample archive in
# SAMPLE_DIR, camera presets and a Garvel.ini naming SAMPLE_DIR in the
# program's folder. What is there already is kept.
# Usage: first-run.sh GENERATOR PROGRAM_DIR SAMPLE_DIR
set -euo pipefail
generator=$1
program_dir=$2
sample_dir=$(realpath -m "$3")

[[ -e $sample_dir/sample.ar ]] || "$generator" archive "$sample_dir/sample.ar"
[[ -e $program_dir/data/cameras ]] || "$generator" presets "$program_dir/data/cameras"
[[ -e $program_dir/Garvel.ini ]] || printf '%s\r\n' "$sample_dir" >"$program_dir/Garvel.ini"

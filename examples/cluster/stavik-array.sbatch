#!/bin/bash
# One study split over a Slurm cluster: each task of a job array runs one chunk of the study's
# tiles (stavik --chunks-nb N --chunk k), all into the study's run folder; the chunks' rasters are
# merged into the study's rasters afterwards with scripts/merge-chunks.py.
#
#   sbatch --array=1-10 examples/cluster/stavik-array.sbatch study.ini
#
# study.ini: the study's parameter file, best the "Stavik parameters.ini" that a run of it wrote
# (or one saved from the window): it names the inputs and the run folder, and its [Processing]
# group fixes the settings that change the results, whatever the preferences on the nodes. Any
# further arguments are passed to stavik (for example --run-name valley-10m). The tasks must be
# numbered 1 to N; N is the array's size (or CHUNKS when set). STAVIK names the program when it is
# not on the nodes' PATH. Each task uses the processors Slurm gives it.
#
# Slurm reads the #SBATCH lines below; options given to sbatch override them.
#SBATCH --job-name=stavik
#SBATCH --cpus-per-task=8
#SBATCH --mem=16G
#SBATCH --time=24:00:00
#SBATCH --output=stavik-%A_%a.out

set -euo pipefail

if [ $# -lt 1 ]; then
  echo "Usage: sbatch --array=1-N $0 <study parameter file> [stavik options]" >&2
  exit 2
fi
study=$1
shift

task=${SLURM_ARRAY_TASK_ID:?"not a task of a job array: submit with sbatch --array=1-N"}
chunks=${CHUNKS:-${SLURM_ARRAY_TASK_COUNT:?"the number of chunks is unknown: set CHUNKS"}}
if [ "$task" -lt 1 ] || [ "$task" -gt "$chunks" ]; then
  echo "Task $task is not a chunk of 1 to $chunks: number the array's tasks from 1 (--array=1-$chunks)." >&2
  exit 2
fi

# --quiet: the job's output holds the errors; each chunk's own log ("Stavik-chunk-<k>.log") in the
# run folder holds everything.
exec "${STAVIK:-stavik}" --parameters "$study" --chunks-nb "$chunks" --chunk "$task" \
  --threads-nb "${SLURM_CPUS_PER_TASK:-1}" --quiet "$@"

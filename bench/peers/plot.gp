# Plot of the peer benchmark; run by plot.sh beside it, which prepares the data:
#   gnuplot -c plot.gp RUNS SERIES OUTPUT CAP [RUN]
# RUNS: tab-separated lines "family n series class seconds" (class 0 solved,
# 1 failed, 2 failed at the time cap), the lines of one series in order of n;
# SERIES: a gnuplot file naming them (nfamilies, families[], nseries,
# series[]); OUTPUT: the PNG to write; CAP: the time cap in seconds; RUN: the
# date and commit of the run, for the title.
if (ARGC < 4) { print "usage: gnuplot -c plot.gp RUNS SERIES OUTPUT CAP [RUN]"; exit status 2 }
runs = ARG1
load ARG2
cap = real(ARG4)

# One colour and one marker per series, the same in every panel.  The
# triangle pointing up (9) and the cross (2) are kept for the failure marks.
array colours[12] = ["#e6194b", "#3cb44b", "#4363d8", "#f58231", "#911eb4", "#42a5c8", \
                     "#f032e6", "#808000", "#000075", "#9a6324", "#469990", "#000000"]
array markers[12] = [7, 5, 13, 15, 11, 6, 4, 12, 14, 10, 1, 3]
colour(i) = colours[(i - 1) % 12 + 1]
marker(i) = markers[(i - 1) % 12 + 1]
# Failure marks are spread a little sideways (by series) so that runs that
# failed at the same n and time do not hide each other.
spread(n, i) = n * 1.07 ** (i - (nseries + 1) / 2.0)

set terminal pngcairo size 1800,1150 noenhanced font ',11'
set output ARG3
set datafile separator "\t"
title = 'Solve time against n' . (ARGC >= 5 && strlen(ARG5) > 0 ? ', run of ' . ARG5 : '')
set multiplot layout 2,3 title title font ',14'

set logscale xy
set format x '%.0e'
set format y '%.0e'
set xlabel 'n'
set ylabel 'seconds'
set grid xtics ytics mxtics mytics lc rgb '#dddddd'
set autoscale xfix
set yrange [*:cap * 4]
set offsets graph 0.06, graph 0.1, 0, 0
unset key
set style line 100 lc rgb '#666666' dt 2 lw 1.5
pick(family, i, class, value) = (strcol(1) eq family && column(3) == i && column(4) == class) ? value : NaN

do for [f = 1:nfamilies] {
  set title families[f] font ',13'
  plot for [i = 1:nseries] runs using (pick(families[f], i, 0, column(2))):5 \
         with linespoints lw 1.5 lc rgb colour(i) pt marker(i) ps 1.6, \
       for [i = 1:nseries] runs using (pick(families[f], i, 1, spread(column(2), i))):5 \
         with points lw 2.5 lc rgb colour(i) pt 2 ps 2.4, \
       for [i = 1:nseries] runs using (pick(families[f], i, 2, spread(column(2), i))):5 \
         with points lc rgb colour(i) pt 9 ps 2, \
       cap with lines ls 100
}

# The legend panel: every series, then the failure marks and the cap line.
unset title
unset border
unset tics
unset grid
unset xlabel
unset ylabel
unset logscale
set offsets 0, 0, 0, 0
set xrange [0:1]
set yrange [0:1]
set key center center vertical Left reverse samplen 3 spacing 1.35 font ',12' box lc rgb '#aaaaaa' \
  title 'failure marks at one n are spread sideways by series' font ',11'
plot for [i = 1:nseries] '+' using (-1):(-1) \
       with linespoints lw 1.5 lc rgb colour(i) pt marker(i) ps 1.6 title series[i], \
     '+' using (-1):(-1) with points lw 2.5 lc rgb '#555555' pt 2 ps 2.4 \
       title 'failed run (in its series'' colour)', \
     '+' using (-1):(-1) with points lc rgb '#555555' pt 9 ps 2.2 \
       title sprintf('failed at the %g s time cap', cap), \
     '+' using (-1):(-1) with lines ls 100 title sprintf('time cap (%g s)', cap)
unset multiplot

function octave_iir_bench(folder)
%OCTAVE_IIR_BENCH  What tolvane_iir costs against the other ways to run the same filter.
%   OCTAVE_IIR_BENCH(FOLDER) puts FOLDER, the one holding the compiled modules, first on the
%   path and prints, from one run, ns per sample at orders 8, 20 and 32 on 2^18 samples of
%   noise (na = nb = order, a stable random filter, lambda = 0.57), the best of 9 repetitions:
%     iir       tolvane_iir on one channel
%     iir x4    tolvane_iir on four channels (one matrix), per channel
%     filter    filter() on the same filter converted to an ordinary one (warpedToDirect below)
%     m-code    the per-sample m-code loop of the delay-free structure, over 2^11 samples
%     plain C   the same loop in C, built here as a MEX file in tempdir (where a compiler is)
%     fir       tolvane_filter(b, lambda, x), the cascade with no feedback, for scale
%     call      tolvane_iir(1, 1, lambda, x), no section: the call, creating y and a division
%               a sample, which every column but m-code pays
%   and the ratios. The checks: the m-code loop and plain C against tolvane_iir bit for bit,
%   and filter() against it relative to the peak of |y|. Ratios compare runs of one run.
%
%   From the project folder, in GNU Octave:
%       octave-cli --eval "addpath('bench'); octave_iir_bench('build')"
%   and in MATLAB, with the modules build_tolvane made: addpath bench; octave_iir_bench('tolvane')

addpath(folder);
isOctave = exist('OCTAVE_VERSION', 'builtin') ~= 0;
cpu = 'unknown CPU';
cores = 0;
if exist('/proc/cpuinfo', 'file')
    info = fileread('/proc/cpuinfo');
    name = regexp(info, 'model name\s*:\s*([^\n]*)', 'tokens', 'once');
    if ~isempty(name)
        cpu = strtrim(name{1});
    end
    cores = numel(regexp(info, '(^|\n)processor\s*:'));
end
if isOctave
    host = ['GNU Octave ' version()];
else
    host = ['MATLAB ' version()];
end
[err, commit] = system(sprintf('git -C "%s" log -1 --format=%%h', fileparts(mfilename('fullpath'))));
if err
    commit = 'unknown';
end
fprintf('%s, %d cores, %s, %s, commit %s\n', cpu, cores, host, ...
        datestr(now(), 'yyyy-mm-dd HH:MM'), strtrim(commit));
fprintf('tolvane_iir: %s\n\n', which('tolvane_iir'));

lambda = 0.57;
len = 2^18;
loopLen = 2^11;
reps = 9;
loopReps = 2;
orders = [8 20 32];
plainLoop = buildPlainLoop(isOctave);

rows = zeros(numel(orders), 8);
notes = cell(1, numel(orders));
for row = 1:numel(orders)
    order = orders(row);
    [b, a] = stableFilter(order);
    rng(100 + order);
    x = randn(len, 1);
    x4 = randn(len, 4);
    [bz, az] = warpedToDirect(b, a, lambda);

    best = inf(1, 6);
    for r = 1:reps
        tic;
        y = tolvane_iir(b, a, lambda, x);
        best(1) = min(best(1), toc);
        tic;
        y4 = tolvane_iir(b, a, lambda, x4);
        best(2) = min(best(2), toc);
        tic;
        yf = filter(bz, az, x);
        best(3) = min(best(3), toc);
        tic;
        yfir = tolvane_filter(b, lambda, x);
        best(4) = min(best(4), toc);
        if ~isempty(plainLoop)
            tic;
            yp = feval(plainLoop, b, a, lambda, x);
            best(5) = min(best(5), toc);
        end
        tic;
        y0 = tolvane_iir(1, 1, lambda, x);
        best(6) = min(best(6), toc);
    end
    loopTime = inf;
    for r = 1:loopReps
        tic;
        ym = delayFreeLoop(b, a, lambda, x(1:loopLen));
        loopTime = min(loopTime, toc);
    end

    ns = best / len * 1e9;
    ns(2) = ns(2) / 4;
    loopNs = loopTime / loopLen * 1e9;
    rows(row, :) = [ns(1) ns(2) ns(3) loopNs ns(5) ns(4) order ns(6)];

    % The checks.
    check = {};
    if ~isequal(typecast(ym(:), 'uint64'), typecast(y(1:loopLen), 'uint64'))
        check{end + 1} = 'm-code loop differs';
    end
    if ~isempty(plainLoop) && ~isequal(typecast(yp(:), 'uint64'), typecast(y(:), 'uint64'))
        check{end + 1} = 'plain C differs';
    end
    same4 = true;
    for ch = 1:4
        same4 = same4 && isequal(y4(:, ch), tolvane_iir(b, a, lambda, x4(:, ch)));
    end
    if ~same4
        check{end + 1} = 'four channels differ from one';
    end
    if isempty(check)
        check = {'same bits'};
    end
    check{end + 1} = sprintf('filter() %.1e of peak', max(abs(yf - y)) / max(abs(y)));
    notes{row} = strjoin(check, '; ');
    clear y y4 yf yfir yp ym y0
end

fprintf('ns per sample (iir x4: per channel), lambda %.2f, %d samples (m-code: %d), best of %d\n', ...
        lambda, len, loopLen, reps);
fprintf('%5s %8s %8s %8s %10s %8s %8s %6s %10s %10s %10s %12s  %s\n', 'order', 'iir', ...
        'iir x4', 'filter', 'm-code', 'plain C', 'fir', 'call', 'm-code/iir', 'filter/iir', ...
        'plainC/iir', 'plainC/iir4', 'check');
for row = 1:numel(orders)
    v = rows(row, :);
    fprintf('%5d %8.2f %8.2f %8.2f %10.0f %8.2f %8.2f %6.2f %9.0fx %9.2fx %9.2fx %11.2fx  %s\n', ...
            v(7), v(1), v(2), v(3), v(4), v(5), v(6), v(8), v(4) / v(1), v(3) / v(1), ...
            v(5) / v(1), v(5) / v(2), notes{row});
end
if isempty(plainLoop)
    fprintf('(plain C: no MEX compiler here; its columns are 0)\n');
end

% The goals, reported, not asserted.
fprintf('\ngoals (measured at orders %s):\n', mat2str(orders));
if ~isempty(plainLoop)
    report('one channel >= 2x faster than the plain C loop', rows(:, 5) ./ rows(:, 1), 2);
end
report('one channel no slower than filter() on the converted filter', rows(:, 3) ./ rows(:, 1), 1);
if ~isempty(plainLoop)
    report('four channels: each >= 3x cheaper than the plain C loop', rows(:, 5) ./ rows(:, 2), 3);
end
report('>= 300x faster than the m-code loop', rows(:, 4) ./ rows(:, 1), 300);
end

function report(what, ratios, goal)
% One goal's line: the measured ratio at each order, and whether each reaches the goal.
marks = cell(1, numel(ratios));
for k = 1:numel(ratios)
    if ratios(k) >= goal
        marks{k} = sprintf('%.2fx met', ratios(k));
    else
        marks{k} = sprintf('%.2fx not met', ratios(k));
    end
end
fprintf('  %-60s %s\n', what, strjoin(marks, ', '));
end

function [b, a] = stableFilter(order)
% A stable filter of the given order: A(D) with order/2 conjugate pairs of roots (and a real
% one where the order is odd) of radius 0.3 to 0.9 in 1/D, so A(D) has no zero with |D| <= 1,
% which is |z| >= 1; b random.
rng(order);
zs = zeros(1, order);
for k = 1:2:order - 1
    r = 0.3 + 0.6 * rand();
    th = 0.1 + 2.9 * rand();
    zs(k) = r * exp(1i * th);
    zs(k + 1) = r * exp(-1i * th);
end
if mod(order, 2) == 1
    zs(order) = 0.3 + 0.6 * rand();
end
a = real(poly(zs));    % prod (1 - r D), ascending powers of D
b = randn(1, order + 1);
end

function [bz, az] = warpedToDirect(b, a, lambda)
% B(D)/A(D), D = (z^-1 - lambda)/(1 - lambda z^-1), as an ordinary filter for filter():
% numerator and denominator times (1 - lambda z^-1)^N, N the cascade's order, so
% bz = sum_k b_k (z^-1 - lambda)^k (1 - lambda z^-1)^(N-k), the same for az; then both over
% az(1).
N = max(numel(b), numel(a)) - 1;
bz = expand(b, lambda, N);
az = expand(a, lambda, N);
bz = bz / az(1);
az = az / az(1);
end

function p = expand(coef, lambda, N)
% sum_k coef(k+1) (z^-1 - lambda)^k (1 - lambda z^-1)^(N-k), ascending powers of z^-1.
up = cell(1, N + 1);
down = cell(1, N + 1);
up{1} = 1;
down{1} = 1;
for k = 1:N
    up{k + 1} = conv(up{k}, [-lambda 1]);
    down{k + 1} = conv(down{k}, [1 -lambda]);
end
p = zeros(1, N + 1);
for k = 0:numel(coef) - 1
    p = p + coef(k + 1) * conv(up{k + 1}, down{N - k + 1});
end
end

function y = delayFreeLoop(b, a, lambda, x)
% tolvane_iir's operations in m-code, sample by sample: the feedback chain over the taps as
% they stand gives w, then the cascade advances with w and y sums b times the new taps.
na = numel(a) - 1;
nb = numel(b) - 1;
N = max(na, nb);
gain = a(1);
g = 1;
for k = 1:na
    g = g * -lambda;
    gain = gain + a(k + 1) * g;
end
c = a / gain;
t = zeros(1, N + 1);      % t(k + 1) is tap k
y = zeros(size(x));
for n = 1:numel(x)
    w = x(n) / gain;
    if na >= 1
        q = lambda * t(2) + t(1);
        w = w - c(2) * q;
        for k = 2:na
            q = (lambda * t(k + 1) + t(k)) - lambda * q;
            w = w - c(k + 1) * q;
        end
    end
    u = w;
    s = b(1) * u;
    for k = 1:N
        next = (lambda * t(k + 1) + t(k)) - lambda * u;
        t(k) = u;
        u = next;
        if k <= nb
            s = s + b(k + 1) * u;
        end
    end
    t(N + 1) = u;
    y(n) = s;
end
end

function name = buildPlainLoop(isOctave)
% The plain loop in C (the delayFreeLoop above, one channel from rest) as a MEX file in a
% folder of tempdir, put on the path; '' where no compiler builds it.
name = 'iir_plain_loop';
where = fullfile(tempdir, 'tolvane_iir_bench');
if ~exist(where, 'dir')
    mkdir(where);
end
source = fullfile(where, [name '.c']);
lines = {
    '#include "mex.h"'
    'void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[])'
    '{'
    '    const double *b = mxGetPr(prhs[0]), *a = mxGetPr(prhs[1]), *x = mxGetPr(prhs[3]);'
    '    const int nb = (int)mxGetNumberOfElements(prhs[0]) - 1;'
    '    const int na = (int)mxGetNumberOfElements(prhs[1]) - 1;'
    '    const int order = nb > na ? nb : na;'
    '    const double lambda = mxGetScalar(prhs[2]);'
    '    const size_t len = mxGetNumberOfElements(prhs[3]);'
    '    double *t = (double *)mxCalloc(order + 1, sizeof(double));'
    '    double *c = (double *)mxCalloc(na + 1, sizeof(double));'
    '    double gain = a[0], g = 1.0, *y;'
    '    size_t i;'
    '    int k;'
    '    (void)nlhs; (void)nrhs;'
    '    for (k = 1; k <= na; ++k) { g = g * -lambda; gain = gain + a[k] * g; }'
    '    for (k = 1; k <= na; ++k) c[k] = a[k] / gain;'
    '    plhs[0] = mxCreateDoubleMatrix(len, 1, mxREAL);'
    '    y = mxGetPr(plhs[0]);'
    '    for (i = 0; i < len; ++i) {'
    '        double w = x[i] / gain, u, sum;'
    '        if (na >= 1) {'
    '            double q = (lambda * t[1]) + t[0];'
    '            w = w - c[1] * q;'
    '            for (k = 2; k <= na; ++k) {'
    '                q = ((lambda * t[k]) + t[k - 1]) - (lambda * q);'
    '                w = w - c[k] * q;'
    '            }'
    '        }'
    '        u = w;'
    '        sum = b[0] * u;'
    '        for (k = 1; k <= order; ++k) {'
    '            const double next = ((lambda * t[k]) + t[k - 1]) - (lambda * u);'
    '            t[k - 1] = u;'
    '            u = next;'
    '            if (k <= nb) sum = sum + b[k] * u;'
    '        }'
    '        t[order] = u;'
    '        y[i] = sum;'
    '    }'
    '    mxFree(t);'
    '    mxFree(c);'
    '}'
    };
fid = fopen(source, 'w');
fprintf(fid, '%s\n', lines{:});
fclose(fid);
try
    if isOctave
        % No fused multiply-adds and -O2, as the project's modules.
        old = getenv('CFLAGS');
        setenv('CFLAGS', '-O2 -ffp-contract=off');
        [~, status] = mkoctfile('--mex', '-o', fullfile(where, name), source);
        setenv('CFLAGS', old);
        if status ~= 0
            error('mkoctfile failed');
        end
    else
        mex('-silent', '-outdir', where, 'COPTIMFLAGS=-O2 -ffp-contract=off', source);
    end
    addpath(where);
catch
    name = '';
end
end

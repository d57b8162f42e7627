"""What the fitted estimators keep for the outputs the library writes: the
results model of the fit (the extension's), shared by to_json and
quelmaro.plot.map, and left out of a pickled estimator."""
from sklearn.utils.validation import check_is_fitted


class ModelOutputs:
    """The outputs of a fitted estimator's results model (a mixin of CA and
    MCA, which set ``_model`` in fit)."""

    def _fitted_model(self):
        check_is_fitted(self, "eigenvalues_")
        model = self.__dict__.get("_model")
        if model is None:
            raise ValueError("this estimator was unpickled: its results model is not kept in a "
                             "pickle; fit it again for to_json and quelmaro.plot.map")
        return model

    def _input_name(self, input):
        """The name the outputs give the input: as asked, else the file the
        fit read (quelmaro.read_table), else the estimator's word for it."""
        if input is not None:
            return str(input)
        return self.__dict__.get("_input") or self._default_input

    def __getstate__(self):
        state = super().__getstate__()
        state = dict(state)
        state.pop("_model", None)
        return state
